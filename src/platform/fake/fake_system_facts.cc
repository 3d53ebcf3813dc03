#include "platform/fake/fake_system_facts.h"

#include <algorithm>
#include <stdexcept>

namespace lw {

void FakeSystemFacts::Enter(const std::string& call, const std::string& detail) {
  ++calls[call];
  auto listed = [this](const std::string& name) {
    return std::find(throw_from.begin(), throw_from.end(), name) != throw_from.end();
  };
  if (listed(call) || (!detail.empty() && listed(call + ":" + detail))) {
    throw std::runtime_error("fake failure in " + call);
  }
}

bool FakeSystemFacts::IsNtFamily() {
  Enter("IsNtFamily");
  return nt_family;
}

unsigned FakeSystemFacts::DriveTypeOf(char letter) {
  Enter("DriveTypeOf", std::string(1, letter));
  auto it = drive_types.find(letter);
  return it == drive_types.end() ? kDriveNoRootDir : it->second;
}

ClipboardRead FakeSystemFacts::ClipboardText() {
  const int n = calls["ClipboardText"];
  Enter("ClipboardText");
  if (clipboard_reads.empty()) return ClipboardRead{};
  return clipboard_reads[std::min<size_t>(static_cast<size_t>(n), clipboard_reads.size() - 1)];
}

NameRead FakeSystemFacts::ComputerName() {
  Enter("ComputerName");
  return computer_name;
}

std::optional<std::string> FakeSystemFacts::UserName() {
  Enter("UserName");
  return user_name;
}

std::optional<std::string> FakeSystemFacts::AccountDomain(const std::string& account) {
  Enter("AccountDomain");
  auto it = account_domains.find(account);
  if (it == account_domains.end()) return std::nullopt;
  return it->second;
}

std::string FakeSystemFacts::CurrentDirectory() {
  Enter("CurrentDirectory");
  return current_directory;
}

std::string FakeSystemFacts::ModulePath() {
  Enter("ModulePath");
  return module_path;
}

std::vector<std::string> FakeSystemFacts::PrinterNames() {
  Enter("PrinterNames");
  return printer_names;
}

std::vector<PrinterPorts> FakeSystemFacts::PrinterPortList() {
  Enter("PrinterPortList");
  return printer_ports;
}

std::optional<std::string> FakeSystemFacts::EnumeratedDefaultPrinter() {
  Enter("EnumeratedDefaultPrinter");
  return enumerated_default_printer;
}

std::string FakeSystemFacts::ProfileDefaultDevice() {
  Enter("ProfileDefaultDevice");
  return profile_default_device;
}

HostLookup FakeSystemFacts::HostIpv4Address() {
  Enter("HostIpv4Address");
  return host_lookup;
}

std::optional<std::vector<AdapterAddress>> FakeSystemFacts::AdapterAddresses() {
  Enter("AdapterAddresses");
  return adapters;
}

RegistryValue FakeSystemFacts::MachineRegistryValue(const std::string& key,
                                                    const std::string& name) {
  Enter("MachineRegistryValue", name);
  auto it = registry.find({key, name});
  return it == registry.end() ? RegistryValue{} : it->second;
}

std::optional<std::array<uint8_t, 256>> FakeSystemFacts::KeyboardState() {
  Enter("KeyboardState");
  return keyboard;
}

std::optional<DisplayModeFacts> FakeSystemFacts::DisplayMode() {
  Enter("DisplayMode");
  return display;
}

std::optional<std::vector<std::optional<std::string>>> FakeSystemFacts::WmiPropertyValues(
    const std::string& server, const std::string& class_name, const std::string& property) {
  Enter("WmiPropertyValues", class_name + "." + property);
  if (!server.empty()) return std::nullopt;
  auto it = wmi.find({class_name, property});
  if (it == wmi.end()) return std::nullopt;
  return it->second;
}

std::string FakeSystemFacts::ShellFolderPath(int csidl) {
  Enter("ShellFolderPath", std::to_string(csidl));
  auto it = shell_folders.find(csidl);
  return it == shell_folders.end() ? std::string() : it->second;
}

std::string FakeSystemFacts::WindowsFolder() {
  Enter("WindowsFolder");
  return windows_folder;
}

std::string FakeSystemFacts::SystemFolder() {
  Enter("SystemFolder");
  return system_folder;
}

std::string FakeSystemFacts::TempFolder() {
  Enter("TempFolder");
  return temp_folder;
}

}  // namespace lw
