// System, user and device tokens.
#include "tokens/system_tokens.h"

#include <exception>
#include <initializer_list>
#include <optional>
#include <utility>

#include "common/errors.h"
#include "platform/clock.h"
#include "platform/machine_facts.h"
#include "platform/path_rules.h"
#include "platform/printer_facts.h"
#include "platform/registry_facts.h"
#include "tokens/random.h"
#include "tokens/token_table.h"

namespace lw {
namespace {

// A clipboard that another program holds open is usually free again within a
// few milliseconds (it is held for the length of one copy). Waiting longer
// than about half a second would slow every logon for a value nobody needs,
// so after these attempts the token is simply empty.
constexpr int kClipboardAttempts = 6;
constexpr int kClipboardRetryMs = 100;

constexpr int kVkCapital = 20;
constexpr int kVkNumLock = 144;
constexpr int kVkScroll = 145;

// Splits a level-5 port field: items separated by ",", leading blanks of each
// item skipped. Trailing text after the last comma is an item of its own.
std::vector<std::string> SplitPorts(const std::string& field) {
  std::vector<std::string> ports;
  size_t i = 0;
  while (i < field.size()) {
    while (i < field.size() && field[i] == ' ') ++i;
    size_t comma = field.find(',', i);
    size_t end = comma == std::string::npos ? field.size() : comma;
    if (end > i) ports.push_back(field.substr(i, end - i));
    if (comma == std::string::npos) break;
    i = comma + 1;
  }
  return ports;
}

std::string Numbered(const char* prefix, int n) {
  return std::string(prefix) + std::to_string(n) + "#";
}

}  // namespace

SystemTokens::SystemTokens(MachineFacts& machine, PrinterFacts& printers, RegistryFacts& registry,
                           Clock& clock, RandomGenerator& random)
    : machine_(machine), printers_(printers), registry_(registry), clock_(clock), random_(random) {}

// --- drives -----------------------------------------------------------------

// During AddDriveTokens the 21 drive tokens each scan the letters A to Z;
// asking the system once per letter instead of once per scan gives the same
// answers (drives do not come and go within the milliseconds of one start)
// and spares up to 520 drive queries, which cost about a millisecond each on
// Windows and more under Wine. A letter whose query raised an error raises
// again on every later scan, as it would have.
unsigned SystemTokens::DriveTypeOf(char letter) {
  if (!remember_drive_types_) return machine_.DriveTypeOf(letter);
  DriveType& e = drive_types_[static_cast<size_t>(letter - 'A')];
  if (e.state == DriveType::State::kUnknown) {
    try {
      e.type = machine_.DriveTypeOf(letter);
      e.state = DriveType::State::kKnown;
    } catch (const std::exception&) {
      e.state = DriveType::State::kRaised;
      throw;
    }
  }
  if (e.state == DriveType::State::kRaised) throw LwError("EOSError", "drive type query failed");
  return e.type;
}

std::string SystemTokens::NthDriveOfType(uint16_t type, int32_t n) {
  try {
    int32_t count = 0;
    for (char letter = 'A'; letter <= 'Z'; ++letter) {
      if (DriveTypeOf(letter) == type && ++count == n) {
        return std::string(1, letter) + ":";
      }
    }
    return std::string();
  } catch (const std::exception&) {
    return "Error";
  }
}

// --- printers ---------------------------------------------------------------

const std::vector<SystemTokens::PrinterEntry>& SystemTokens::PrinterList() {
  if (printers_loaded_) return printer_list_;
  std::vector<PrinterEntry> entries;
  if (machine_.IsNtFamily()) {
    for (const std::string& name : printers_.PrinterNames()) entries.push_back({name, name});
  } else {
    // The 9x family lists a printer once per port it prints to.
    for (const PrinterPorts& printer : printers_.PrinterPortList()) {
      for (const std::string& port : SplitPorts(printer.ports)) {
        entries.push_back({printer.name + " on " + port, printer.name});
      }
    }
  }
  printer_list_ = std::move(entries);
  printers_loaded_ = true;
  return printer_list_;
}

// Selects the system's default printer as the current one. Throws when the
// default printer cannot be found in the list.
void SystemTokens::SelectDefaultPrinter() {
  std::string name;
  if (std::optional<std::string> enumerated = printers_.EnumeratedDefaultPrinter()) {
    name = *enumerated;
  } else {
    std::string device = printers_.ProfileDefaultDevice();
    name = device.substr(0, device.find(','));
  }
  const std::vector<PrinterEntry>& list = PrinterList();
  for (size_t i = 0; i < list.size(); ++i) {
    if (list[i].name == name) {  // exact: case counts
      current_printer_ = static_cast<int>(i);
      return;
    }
  }
  throw LwError("EPrinter", "There is no default printer currently selected");
}

std::string SystemTokens::PrinterAtIndex(int32_t index) {
  try {
    const std::vector<PrinterEntry>& list = PrinterList();
    if (index < 0 || index >= static_cast<int32_t>(list.size())) return std::string();
    return list[static_cast<size_t>(index)].text;
  } catch (const std::exception&) {
    return std::string();
  }
}

std::string SystemTokens::DefaultPrinterEntry() {
  try {
    if (current_printer_ < 0) SelectDefaultPrinter();
    const std::vector<PrinterEntry>& list = PrinterList();
    if (current_printer_ < 0 || current_printer_ >= static_cast<int>(list.size())) {
      return std::string();
    }
    return list[static_cast<size_t>(current_printer_)].text;
  } catch (const std::exception&) {
    return std::string();
  }
}

// --- the other values -------------------------------------------------------

std::string SystemTokens::RegisteredName(const char* value_name) {
  const char* key = machine_.IsNtFamily() ? "Software\\Microsoft\\Windows NT\\CurrentVersion"
                                          : "Software\\Microsoft\\Windows\\CurrentVersion";
  RegistryValue v = registry_.MachineRegistryValue(key, value_name);
  return v.kind == RegistryValue::Kind::kText ? v.text : std::string();
}

// The clipboard's text. A clipboard held open by another program is tried
// again a few times and then taken as empty: a busy clipboard at logon must
// not cost the user their shortcuts.
std::string SystemTokens::ClipboardValue() {
  for (int attempt = 1;; ++attempt) {
    ClipboardRead read = machine_.ClipboardText();
    switch (read.status) {
      case ClipboardRead::Status::kText:
        return read.text;
      case ClipboardRead::Status::kNoText:
        return std::string();
      case ClipboardRead::Status::kBusy:
        break;
    }
    if (attempt >= kClipboardAttempts) return std::string();
    clock_.Sleep(kClipboardRetryMs);
  }
}

std::string SystemTokens::ComputerNameValue() {
  NameRead read = machine_.ComputerName();
  if (!read.ok) {
    throw EOSError("System Error.  Code: " + std::to_string(read.error_code) + ".\r\n" +
                   read.error_message);
  }
  return read.name;
}

std::string SystemTokens::DomainValue() {
  try {
    std::optional<std::string> user = machine_.UserName();
    if (!user) return std::string();
    return machine_.AccountDomain(*user).value_or(std::string());
  } catch (const std::exception&) {
    return std::string();
  }
}

std::string SystemTokens::IpAddressValue() {
  try {
    HostLookup lookup = machine_.HostIpv4Address();
    switch (lookup.status) {
      case HostLookup::Status::kNoStack:
      case HostLookup::Status::kNoEntry:
        return std::string();
      case HostLookup::Status::kAddress:
        return lookup.address;
      case HostLookup::Status::kNoAddress:
      case HostLookup::Status::kError:
        break;
    }
  } catch (const std::exception&) {
  }
  return "0.0.0.0";
}

// "ON" when the lock is switched on: the low-order (toggle) bit of the key's
// keyboard state entry. The high-order bit only tells that the key is held
// down at this moment, which says nothing about the lock.
std::string SystemTokens::LockKeyValue(int virtual_key) {
  std::optional<std::array<uint8_t, 256>> state = machine_.KeyboardState();
  if (!state) return "OFF";
  return ((*state)[static_cast<size_t>(virtual_key)] & 1) ? "ON" : "OFF";
}

std::string DrivePart(const std::string& path) {
  if (path.size() >= 2 && path[1] == ':') return path.substr(0, 2);
  if (path.size() >= 2 && path[0] == '\\' && path[1] == '\\') {
    size_t after_server = path.find('\\', 2);
    if (after_server == std::string::npos) return path;
    size_t after_share = path.find('\\', after_server + 1);
    return after_share == std::string::npos ? path : path.substr(0, after_share);
  }
  return std::string();
}

void SystemTokens::AddDriveTokens(TokenTable& table) {
  // The drive memo lasts for this call only, however it ends.
  struct DriveMemo {
    explicit DriveMemo(SystemTokens& p) : p_(p) {
      p_.drive_types_ = {};
      p_.remember_drive_types_ = true;
    }
    ~DriveMemo() { p_.remember_drive_types_ = false; }
    DriveMemo(const DriveMemo&) = delete;
    DriveMemo& operator=(const DriveMemo&) = delete;
    SystemTokens& p_;
  } drive_memo(*this);

  for (int n = 1; n <= 3; ++n) table.Add(Numbered("#CDROM", n), NthDriveOfType(kDriveCdRom, n));
  for (int n = 1; n <= 8; ++n) table.Add(Numbered("#HDD", n), NthDriveOfType(kDriveFixed, n));
  for (int n = 1; n <= 10; ++n) {
    table.Add(Numbered("#NETDRV", n), NthDriveOfType(kDriveRemote, n));
  }
}

void SystemTokens::AddClipboardToken(TokenTable& table) {
  table.Add("#CLIPBOARD#", ClipboardValue());
}

void SystemTokens::AddComputerNameToken(TokenTable& table) {
  table.Add("#COMPUTERNAME#", ComputerNameValue());
}

void SystemTokens::AddDomainToken(TokenTable& table) { table.Add("#DOMAIN#", DomainValue()); }

void SystemTokens::AddUserNameToken(TokenTable& table) {
  table.Add("#USERNAME#", machine_.UserName().value_or(std::string()));
}

void SystemTokens::AddProcessFolderTokens(TokenTable& table) {
  table.Add("#CURRENTDIR#", machine_.CurrentDirectory());
  table.Add("#CURRENTDRIVE#", DrivePart(machine_.CurrentDirectory()));
  table.Add("#EXECDIR#", FolderPart(machine_.ModulePath()));
  table.Add("#EXECDRIVE#", DrivePart(machine_.ModulePath()));
}

void SystemTokens::AddPrinterTokens(TokenTable& table) {
  table.Add("#DEFPRINTER#", DefaultPrinterEntry());
  for (int n = 0; n <= 7; ++n) table.Add(Numbered("#PRINTER", n), PrinterAtIndex(n));
}

void SystemTokens::AddIpAddressToken(TokenTable& table) {
  table.Add("#IPADDRESS#", IpAddressValue());
}

void SystemTokens::AddRandomTokens(TokenTable& table) {
  for (int n = 1; n <= 3; ++n) {
    table.Add(Numbered("#RANDOM", n), std::to_string(random_.Below(1000000)));
  }
}

void SystemTokens::AddRegisteredNameTokens(TokenTable& table) {
  table.Add("#REGCOMPANY#", RegisteredName("RegisteredOrganization"));
  table.Add("#REGOWNER#", RegisteredName("RegisteredOwner"));
}

void SystemTokens::AddLockKeyTokens(TokenTable& table) {
  table.Add("#NUMLOCK#", LockKeyValue(kVkNumLock));
  table.Add("#SCROLLLOCK#", LockKeyValue(kVkScroll));
  table.Add("#CAPSLOCK#", LockKeyValue(kVkCapital));
}

namespace {

// One group of the system provider: its label in the timing report, the
// names it adds, and the member that adds them.
struct SystemGroup {
  const char* label;
  std::vector<std::string> names;
  void (SystemTokens::*add)(TokenTable&);
};

std::vector<std::string> NumberedNames(const char* prefix, int first, int last) {
  std::vector<std::string> names;
  for (int n = first; n <= last; ++n) names.push_back(Numbered(prefix, n));
  return names;
}

std::vector<std::string> Joined(std::initializer_list<std::vector<std::string>> parts) {
  std::vector<std::string> all;
  for (const std::vector<std::string>& p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}

// In the order AddSystemTokens runs them.
std::vector<SystemGroup> SystemGroups() {
  return {
      {"system: drives",
       Joined({NumberedNames("#CDROM", 1, 3), NumberedNames("#HDD", 1, 8),
               NumberedNames("#NETDRV", 1, 10)}),
       &SystemTokens::AddDriveTokens},
      {"system: clipboard", {"#CLIPBOARD#"}, &SystemTokens::AddClipboardToken},
      {"system: computer", {"#COMPUTERNAME#"}, &SystemTokens::AddComputerNameToken},
      {"system: domain", {"#DOMAIN#"}, &SystemTokens::AddDomainToken},
      {"system: user", {"#USERNAME#"}, &SystemTokens::AddUserNameToken},
      {"system: folders",
       {"#CURRENTDIR#", "#CURRENTDRIVE#", "#EXECDIR#", "#EXECDRIVE#"},
       &SystemTokens::AddProcessFolderTokens},
      {"system: printers", Joined({{"#DEFPRINTER#"}, NumberedNames("#PRINTER", 0, 7)}),
       &SystemTokens::AddPrinterTokens},
      {"system: IP address", {"#IPADDRESS#"}, &SystemTokens::AddIpAddressToken},
      {"system: random", NumberedNames("#RANDOM", 1, 3), &SystemTokens::AddRandomTokens},
      {"system: registry", {"#REGCOMPANY#", "#REGOWNER#"}, &SystemTokens::AddRegisteredNameTokens},
      {"system: lock keys", {"#NUMLOCK#", "#SCROLLLOCK#", "#CAPSLOCK#"},
       &SystemTokens::AddLockKeyTokens},
  };
}

}  // namespace

void SystemTokens::AddSystemTokens(TokenTable& table) {
  for (const SystemGroup& group : SystemGroups()) (this->*group.add)(table);
}

std::vector<TokenProvider> SystemTokenProviders() {
  std::vector<TokenProvider> providers;
  for (SystemGroup& group : SystemGroups()) {
    auto add = group.add;
    providers.push_back(TokenProvider{
        group.label, nullptr,
        [add](TokenTable& t, ProviderContext& c) {
          const TokenServices& s = c.services;
          // A fresh object per group: the printer list and the drive types
          // it keeps live for this one run of the group.
          (SystemTokens(*s.machine, *s.printers, *s.registry, *s.clock, c.random).*add)(t);
        },
        std::move(group.names)});
  }
  return providers;
}

}  // namespace lw
