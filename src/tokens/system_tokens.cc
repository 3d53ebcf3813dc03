// System, user and device tokens: drives by type, clipboard, names, the
// current and program folders, printers, the IP address, random numbers, the
// registered names and the lock keys.
#include "tokens/system_tokens.h"

#include <array>
#include <cstdint>
#include <exception>
#include <optional>
#include <string>
#include <vector>

#include "common/errors.h"
#include "common/paths.h"
#include "platform/clock.h"
#include "platform/platform.h"
#include "platform/machine_facts.h"
#include "platform/printer_facts.h"
#include "platform/registry_facts.h"
#include "tokens/providers.h"
#include "tokens/random.h"
#include "tokens/token_table.h"

namespace lw {
namespace {

MachineFacts& Machine() { return *Sys().machine; }
PrinterFacts& PrinterSource() { return *Sys().printers; }

// A clipboard that another program holds open is usually free again within a
// few milliseconds (it is held for the length of one copy). Waiting longer
// than about half a second would slow every logon for a value nobody needs,
// so after these attempts the token is simply empty.
constexpr int kClipboardAttempts = 6;
constexpr int kClipboardRetryMs = 100;

// --- drives -------------------------------------------------------------

// The drive types seen during one AddSystemTokens call. The 21 drive tokens
// each scan the letters A to Z; asking the system once per letter instead of
// once per scan gives the same answers (drives do not come and go within the
// milliseconds of one start) and spares up to 520 drive queries, which cost
// about a millisecond each on Windows and more under Wine. A letter whose
// query raised an error raises again on every later scan, as it would have.
class DriveTypeMemo {
 public:
  DriveTypeMemo() { Active() = this; }
  ~DriveTypeMemo() { Active() = nullptr; }
  DriveTypeMemo(const DriveTypeMemo&) = delete;
  DriveTypeMemo& operator=(const DriveTypeMemo&) = delete;

  // The memo in force, or nullptr outside AddSystemTokens.
  static DriveTypeMemo*& Active() {
    static DriveTypeMemo* active = nullptr;
    return active;
  }

  unsigned TypeOf(char letter) {
    Entry& e = entries_[static_cast<size_t>(letter - 'A')];
    if (e.state == State::kUnknown) {
      try {
        e.type = Machine().DriveTypeOf(letter);
        e.state = State::kKnown;
      } catch (const std::exception&) {
        e.state = State::kRaised;
        throw;
      }
    }
    if (e.state == State::kRaised) throw LwError("EOSError", "drive type query failed");
    return e.type;
  }

 private:
  enum class State { kUnknown, kKnown, kRaised };
  struct Entry {
    State state = State::kUnknown;
    unsigned type = 0;
  };
  std::array<Entry, 26> entries_{};
};

unsigned DriveTypeOf(char letter) {
  if (DriveTypeMemo* memo = DriveTypeMemo::Active()) return memo->TypeOf(letter);
  return Machine().DriveTypeOf(letter);
}

// --- printers -----------------------------------------------------------

// One entry of the printer list: the text the tokens show and the printer's
// own name, which the default printer is matched against.
struct PrinterEntry {
  std::string text;
  std::string name;
};

// The printer list and the current printer, read at first use and kept for
// the process (as a printer object of the program would keep them).
struct PrinterObject {
  bool loaded = false;
  std::vector<PrinterEntry> entries;
  int current = -1;  // the current printer's index; -1 until one is selected
};

PrinterObject& Printers() {
  static PrinterObject printers;
  return printers;
}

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

const std::vector<PrinterEntry>& PrinterList() {
  PrinterObject& p = Printers();
  if (p.loaded) return p.entries;
  std::vector<PrinterEntry> entries;
  if (Machine().IsNtFamily()) {
    for (const std::string& name : PrinterSource().PrinterNames()) entries.push_back({name, name});
  } else {
    // The 9x family lists a printer once per port it prints to.
    for (const PrinterPorts& printer : PrinterSource().PrinterPortList()) {
      for (const std::string& port : SplitPorts(printer.ports)) {
        entries.push_back({printer.name + " on " + port, printer.name});
      }
    }
  }
  p.entries = std::move(entries);
  p.loaded = true;
  return p.entries;
}

// Selects the system's default printer as the current one. Throws when the
// default printer cannot be found in the list.
void SelectDefaultPrinter() {
  std::string name;
  if (std::optional<std::string> enumerated = PrinterSource().EnumeratedDefaultPrinter()) {
    name = *enumerated;
  } else {
    std::string device = PrinterSource().ProfileDefaultDevice();
    name = device.substr(0, device.find(','));
  }
  const std::vector<PrinterEntry>& list = PrinterList();
  for (size_t i = 0; i < list.size(); ++i) {
    if (list[i].name == name) {  // exact: case counts
      Printers().current = static_cast<int>(i);
      return;
    }
  }
  throw LwError("EPrinter", "There is no default printer currently selected");
}

// --- small helpers ------------------------------------------------------

std::string Numbered(const char* prefix, int n) {
  return std::string(prefix) + std::to_string(n) + "#";
}

std::string RegisteredName(const char* value_name) {
  const char* key = Machine().IsNtFamily() ? "Software\\Microsoft\\Windows NT\\CurrentVersion"
                                         : "Software\\Microsoft\\Windows\\CurrentVersion";
  RegistryValue v = Sys().registry->MachineRegistryValue(key, value_name);
  return v.kind == RegistryValue::Kind::kText ? v.text : std::string();
}

// The clipboard's text. A clipboard held open by another program is tried
// again a few times and then taken as empty: a busy clipboard at logon must
// not cost the user their shortcuts.
std::string ClipboardValue() {
  for (int attempt = 1;; ++attempt) {
    ClipboardRead read = Machine().ClipboardText();
    switch (read.status) {
      case ClipboardRead::Status::kText:
        return read.text;
      case ClipboardRead::Status::kNoText:
        return std::string();
      case ClipboardRead::Status::kBusy:
        break;
    }
    if (attempt >= kClipboardAttempts) return std::string();
    Sys().clock->Sleep(kClipboardRetryMs);
  }
}

std::string ComputerNameValue() {
  NameRead read = Machine().ComputerName();
  if (!read.ok) {
    throw EOSError("System Error.  Code: " + std::to_string(read.error_code) + ".\r\n" +
                   read.error_message);
  }
  return read.name;
}

std::string DomainValue() {
  try {
    std::optional<std::string> user = Machine().UserName();
    if (!user) return std::string();
    return Machine().AccountDomain(*user).value_or(std::string());
  } catch (const std::exception&) {
    return std::string();
  }
}

std::string IpAddressValue() {
  try {
    HostLookup lookup = Machine().HostIpv4Address();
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
std::string LockKeyValue(int virtual_key) {
  std::optional<std::array<uint8_t, 256>> state = Machine().KeyboardState();
  if (!state) return "OFF";
  return ((*state)[static_cast<size_t>(virtual_key)] & 1) ? "ON" : "OFF";
}

constexpr int kVkCapital = 20;
constexpr int kVkNumLock = 144;
constexpr int kVkScroll = 145;

}  // namespace

std::string NthDriveOfType(uint16_t type, int32_t n) {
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

std::string PrinterAtIndex(int32_t index) {
  try {
    const std::vector<PrinterEntry>& list = PrinterList();
    if (index < 0 || index >= static_cast<int32_t>(list.size())) return std::string();
    return list[static_cast<size_t>(index)].text;
  } catch (const std::exception&) {
    return std::string();
  }
}

std::string DefaultPrinterEntry() {
  try {
    if (Printers().current < 0) SelectDefaultPrinter();
    const std::vector<PrinterEntry>& list = PrinterList();
    int current = Printers().current;
    if (current < 0 || current >= static_cast<int>(list.size())) return std::string();
    return list[static_cast<size_t>(current)].text;
  } catch (const std::exception&) {
    return std::string();
  }
}

void ForgetPrinterList() { Printers() = PrinterObject(); }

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

void AddSystemTokens(TokenTable& table) {
  DriveTypeMemo drive_types;
  for (int n = 1; n <= 3; ++n) table.Add(Numbered("#CDROM", n), NthDriveOfType(kDriveCdRom, n));
  table.Add("#CLIPBOARD#", ClipboardValue());
  table.Add("#COMPUTERNAME#", ComputerNameValue());
  table.Add("#DOMAIN#", DomainValue());
  table.Add("#USERNAME#", Machine().UserName().value_or(std::string()));
  table.Add("#CURRENTDIR#", Machine().CurrentDirectory());
  table.Add("#CURRENTDRIVE#", DrivePart(Machine().CurrentDirectory()));
  table.Add("#EXECDIR#", FolderPart(Machine().ModulePath()));
  table.Add("#EXECDRIVE#", DrivePart(Machine().ModulePath()));
  table.Add("#DEFPRINTER#", DefaultPrinterEntry());
  for (int n = 0; n <= 7; ++n) table.Add(Numbered("#PRINTER", n), PrinterAtIndex(n));
  for (int n = 1; n <= 8; ++n) table.Add(Numbered("#HDD", n), NthDriveOfType(kDriveFixed, n));
  table.Add("#IPADDRESS#", IpAddressValue());
  for (int n = 1; n <= 10; ++n) {
    table.Add(Numbered("#NETDRV", n), NthDriveOfType(kDriveRemote, n));
  }
  for (int n = 1; n <= 3; ++n) {
    table.Add(Numbered("#RANDOM", n), std::to_string(RandomBelow(1000000)));
  }
  table.Add("#REGCOMPANY#", RegisteredName("RegisteredOrganization"));
  table.Add("#REGOWNER#", RegisteredName("RegisteredOwner"));
  table.Add("#NUMLOCK#", LockKeyValue(kVkNumLock));
  table.Add("#SCROLLLOCK#", LockKeyValue(kVkScroll));
  table.Add("#CAPSLOCK#", LockKeyValue(kVkCapital));
}

}  // namespace lw
