#ifndef LW_PLATFORM_FAKE_FAKE_SYSTEM_FACTS_H_
#define LW_PLATFORM_FAKE_FAKE_SYSTEM_FACTS_H_

// System facts for unit tests: every answer is a public field, and every
// call is counted. Set `throw_from` to make the named call throw (standing
// for an error raised inside the system call).

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/system_facts.h"

namespace lw {

class FakeSystemFacts : public SystemFacts {
 public:
  bool IsNtFamily() override;
  unsigned DriveTypeOf(char letter) override;
  ClipboardRead ClipboardText() override;
  NameRead ComputerName() override;
  std::optional<std::string> UserName() override;
  std::optional<std::string> AccountDomain(const std::string& account) override;
  std::string CurrentDirectory() override;
  std::string ModulePath() override;
  std::vector<std::string> PrinterNames() override;
  std::vector<PrinterPorts> PrinterPortList() override;
  std::optional<std::string> EnumeratedDefaultPrinter() override;
  std::string ProfileDefaultDevice() override;
  HostLookup HostIpv4Address() override;
  std::optional<std::vector<AdapterAddress>> AdapterAddresses() override;
  RegistryValue MachineRegistryValue(const std::string& key, const std::string& name) override;
  std::optional<std::array<uint8_t, 256>> KeyboardState() override;
  std::optional<DisplayModeFacts> DisplayMode() override;
  std::optional<std::vector<std::optional<std::string>>> WmiPropertyValues(
      const std::string& server, const std::string& class_name,
      const std::string& property) override;
  std::string ShellFolderPath(int csidl) override;
  std::string WindowsFolder() override;
  std::string SystemFolder() override;
  std::string TempFolder() override;

  // The answers.
  bool nt_family = true;
  std::map<char, unsigned> drive_types;  // letters not listed: kDriveNoRootDir
  std::vector<ClipboardRead> clipboard_reads;  // one per call; the last one repeats
  NameRead computer_name{true, "PC01", 0, ""};
  std::optional<std::string> user_name = "alice";
  std::map<std::string, std::string> account_domains;  // account -> domain; others fail
  std::string current_directory = "C:\\Work";
  std::string module_path = "C:\\Tools\\LWBUILD.EXE";
  std::vector<std::string> printer_names;
  std::vector<PrinterPorts> printer_ports;
  std::optional<std::string> enumerated_default_printer;
  std::string profile_default_device;
  HostLookup host_lookup{HostLookup::Status::kAddress, "192.0.2.7"};
  std::optional<std::vector<AdapterAddress>> adapters;  // nullopt: no NetBIOS
  std::map<std::pair<std::string, std::string>, RegistryValue> registry;  // (key, name)
  std::optional<std::array<uint8_t, 256>> keyboard = std::array<uint8_t, 256>{};
  std::optional<DisplayModeFacts> display;
  // (class, property) -> values; classes not listed: the query fails.
  std::map<std::pair<std::string, std::string>, std::vector<std::optional<std::string>>> wmi;
  std::map<int, std::string> shell_folders;  // CSIDLs not listed: empty
  std::string windows_folder = "C:\\WINDOWS";
  std::string system_folder = "C:\\WINDOWS\\system32";
  std::string temp_folder = "C:\\TEMP\\";

  // Calls whose name is listed here throw instead of answering; for
  // DriveTypeOf the name is "DriveTypeOf" or "DriveTypeOf:X" for one letter,
  // for ShellFolderPath "ShellFolderPath" or "ShellFolderPath:N".
  std::vector<std::string> throw_from;

  // How often each call was made, by name.
  std::map<std::string, int> calls;

 private:
  void Enter(const std::string& call, const std::string& detail = std::string());
};

}  // namespace lw

#endif  // LW_PLATFORM_FAKE_FAKE_SYSTEM_FACTS_H_
