// The token providers' facts from the Win32 API, through the ANSI calls.
#include <winsock2.h>
#include <windows.h>
#include <shlobj.h>
#include <winspool.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/system_facts.h"
#include "platform/system_parts.h"
#include "platform/win32/system_facts_win32.h"

namespace lw {
namespace {

// The text of a filled buffer, up to its first zero character.
std::string Cut(const char* buffer, size_t size) {
  return std::string(buffer, strnlen(buffer, size));
}

std::string SystemMessage(DWORD code) {
  char* text = nullptr;
  DWORD n = FormatMessageA(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, code, 0, reinterpret_cast<char*>(&text), 0, nullptr);
  std::string message = n && text ? std::string(text, n) : std::string();
  if (text) LocalFree(text);
  while (!message.empty() && (message.back() == '\n' || message.back() == '\r')) message.pop_back();
  return message;
}

// A call of the form "length = Call(size, buffer)" asked for the length
// first, then read; empty when the length is 0.
template <typename Call>
std::string SizedText(Call call) {
  UINT needed = call(nullptr, 0);
  if (needed == 0) return std::string();
  std::vector<char> buffer(needed + 1, '\0');
  UINT got = call(buffer.data(), needed);
  if (got == 0 || got >= buffer.size()) return std::string();
  return Cut(buffer.data(), buffer.size());
}

// EnumPrintersA into a buffer of the size it asks for; empty when it fails
// or reports nothing.
std::vector<BYTE> EnumeratePrinters(DWORD flags, DWORD level, DWORD* count) {
  *count = 0;
  DWORD needed = 0;
  EnumPrintersA(flags, nullptr, level, nullptr, 0, &needed, count);
  if (needed == 0) return {};
  std::vector<BYTE> buffer(needed);
  if (!EnumPrintersA(flags, nullptr, level, buffer.data(), needed, &needed, count)) {
    *count = 0;
    return {};
  }
  return buffer;
}

class Win32SystemFacts : public SystemFacts {
 public:
  bool IsNtFamily() override {
    static const bool nt = [] {
      OSVERSIONINFOA info;
      std::memset(&info, 0, sizeof info);
      info.dwOSVersionInfoSize = sizeof info;
      return GetVersionExA(&info) && info.dwPlatformId == VER_PLATFORM_WIN32_NT;
    }();
    return nt;
  }

  unsigned DriveTypeOf(char letter) override {
    const char root[4] = {letter, ':', '\\', '\0'};
    return GetDriveTypeA(root);
  }

  ClipboardRead ClipboardText() override {
    if (!IsClipboardFormatAvailable(CF_TEXT)) return ClipboardRead{};
    if (!OpenClipboard(nullptr)) return ClipboardRead{ClipboardRead::Status::kBusy, ""};
    ClipboardRead read;
    if (HANDLE data = GetClipboardData(CF_TEXT)) {
      if (const char* text = static_cast<const char*>(GlobalLock(data))) {
        read.status = ClipboardRead::Status::kText;
        read.text = Cut(text, GlobalSize(data));
        GlobalUnlock(data);
      }
    }
    CloseClipboard();
    return read;
  }

  NameRead ComputerName() override {
    char buffer[16] = {};
    DWORD size = sizeof buffer;
    if (!GetComputerNameA(buffer, &size)) {
      DWORD code = GetLastError();
      return NameRead{false, "", code, SystemMessage(code)};
    }
    return NameRead{true, Cut(buffer, sizeof buffer), 0, ""};
  }

  std::optional<std::string> UserName() override {
    char buffer[257] = {};
    DWORD size = sizeof buffer;
    if (!GetUserNameA(buffer, &size)) return std::nullopt;
    return Cut(buffer, sizeof buffer);
  }

  std::optional<std::string> AccountDomain(const std::string& account) override {
    DWORD sid_size = 0;
    DWORD domain_length = 0;
    SID_NAME_USE use;
    LookupAccountNameA(nullptr, account.c_str(), nullptr, &sid_size, nullptr, &domain_length,
                       &use);
    std::vector<BYTE> sid(sid_size ? sid_size : 1);
    std::vector<char> domain(domain_length + 1, '\0');
    DWORD domain_size = domain_length + 1;
    if (!LookupAccountNameA(nullptr, account.c_str(), sid.data(), &sid_size, domain.data(),
                            &domain_size, &use)) {
      return std::nullopt;
    }
    return Cut(domain.data(), domain.size());
  }

  std::string CurrentDirectory() override {
    return SizedText([](char* b, UINT n) { return static_cast<UINT>(GetCurrentDirectoryA(n, b)); });
  }

  std::string ModulePath() override {
    char buffer[261] = {};
    GetModuleFileNameA(nullptr, buffer, sizeof buffer);
    return Cut(buffer, sizeof buffer);
  }

  std::vector<std::string> PrinterNames() override {
    DWORD count = 0;
    std::vector<BYTE> buffer =
        EnumeratePrinters(PRINTER_ENUM_LOCAL | PRINTER_ENUM_CONNECTIONS, 4, &count);
    std::vector<std::string> names;
    const auto* info = reinterpret_cast<const PRINTER_INFO_4A*>(buffer.data());
    for (DWORD i = 0; i < count; ++i) {
      names.push_back(info[i].pPrinterName ? info[i].pPrinterName : "");
    }
    return names;
  }

  std::vector<PrinterPorts> PrinterPortList() override {
    DWORD count = 0;
    std::vector<BYTE> buffer = EnumeratePrinters(PRINTER_ENUM_LOCAL, 5, &count);
    std::vector<PrinterPorts> printers;
    const auto* info = reinterpret_cast<const PRINTER_INFO_5A*>(buffer.data());
    for (DWORD i = 0; i < count; ++i) {
      printers.push_back({info[i].pPrinterName ? info[i].pPrinterName : "",
                          info[i].pPortName ? info[i].pPortName : ""});
    }
    return printers;
  }

  std::optional<std::string> EnumeratedDefaultPrinter() override {
    DWORD count = 0;
    std::vector<BYTE> buffer = EnumeratePrinters(PRINTER_ENUM_DEFAULT, 5, &count);
    if (count == 0) return std::nullopt;
    const auto* info = reinterpret_cast<const PRINTER_INFO_5A*>(buffer.data());
    return std::string(info[0].pPrinterName ? info[0].pPrinterName : "");
  }

  std::string ProfileDefaultDevice() override {
    char buffer[80] = {};
    GetProfileStringA("windows", "device", "", buffer, sizeof buffer);
    return Cut(buffer, sizeof buffer);
  }

  HostLookup HostIpv4Address() override {
    WSADATA data;
    if (WSAStartup(MAKEWORD(1, 1), &data) != 0) return HostLookup{};
    HostLookup lookup{HostLookup::Status::kNoEntry, ""};
    char name[260] = {};
    if (gethostname(name, sizeof name) == 0) {
      if (hostent* host = gethostbyname(name)) {
        if (!host->h_addr_list || !host->h_addr_list[0]) {
          lookup.status = HostLookup::Status::kNoAddress;
        } else {
          in_addr address;
          std::memcpy(&address, host->h_addr_list[0], sizeof address);
          const char* text = inet_ntoa(address);
          lookup.status = text ? HostLookup::Status::kAddress : HostLookup::Status::kError;
          lookup.address = text ? text : "";
        }
      }
    }
    WSACleanup();
    return lookup;
  }

  std::optional<std::vector<AdapterAddress>> AdapterAddresses() override {
    return NetbiosAdapterAddresses();
  }

  RegistryValue MachineRegistryValue(const std::string& key, const std::string& name) override {
    HKEY handle = nullptr;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, key.c_str(), 0, KEY_READ, &handle) != ERROR_SUCCESS) {
      return RegistryValue{};
    }
    RegistryValue value;
    DWORD type = 0;
    DWORD size = 0;
    if (RegQueryValueExA(handle, name.c_str(), nullptr, &type, nullptr, &size) == ERROR_SUCCESS) {
      if (type != REG_SZ && type != REG_EXPAND_SZ) {
        value.kind = RegistryValue::Kind::kOther;
      } else {
        std::vector<char> buffer(size + 1, '\0');
        if (RegQueryValueExA(handle, name.c_str(), nullptr, &type,
                             reinterpret_cast<BYTE*>(buffer.data()), &size) == ERROR_SUCCESS) {
          value.kind = RegistryValue::Kind::kText;
          value.text = Cut(buffer.data(), buffer.size());
        }
      }
    }
    RegCloseKey(handle);
    return value;
  }

  std::optional<std::array<uint8_t, 256>> KeyboardState() override {
    BYTE state[256] = {};
    if (!GetKeyboardState(state)) return std::nullopt;
    std::array<uint8_t, 256> bytes;
    std::memcpy(bytes.data(), state, bytes.size());
    return bytes;
  }

  std::optional<DisplayModeFacts> DisplayMode() override {
    DEVMODEA mode;
    std::memset(&mode, 0, sizeof mode);
    mode.dmSize = sizeof mode;
    if (!EnumDisplaySettingsA(nullptr, ENUM_CURRENT_SETTINGS, &mode)) return std::nullopt;
    return DisplayModeFacts{mode.dmPelsWidth, mode.dmPelsHeight, mode.dmBitsPerPel,
                            mode.dmDisplayFrequency};
  }

  std::optional<std::vector<std::optional<std::string>>> WmiPropertyValues(
      const std::string& server, const std::string& class_name,
      const std::string& property) override {
    return WmiQueryPropertyValues(server, class_name, property);
  }

  std::string ShellFolderPath(int csidl) override {
    LPITEMIDLIST list = nullptr;
    if (FAILED(SHGetSpecialFolderLocation(nullptr, csidl, &list)) || !list) return std::string();
    char buffer[MAX_PATH] = {};
    std::string path;
    if (SHGetPathFromIDListA(list, buffer)) path = Cut(buffer, sizeof buffer);
    IMalloc* allocator = nullptr;
    if (SUCCEEDED(SHGetMalloc(&allocator)) && allocator) {
      if (allocator->DidAlloc(list) == 1) allocator->Free(list);
      allocator->Release();
    }
    return path;
  }

  std::string WindowsFolder() override {
    return SizedText([](char* b, UINT n) { return GetWindowsDirectoryA(b, n); });
  }

  std::string SystemFolder() override {
    return SizedText([](char* b, UINT n) { return GetSystemDirectoryA(b, n); });
  }

  std::string TempFolder() override {
    return SizedText([](char* b, UINT n) { return static_cast<UINT>(GetTempPathA(n, b)); });
  }
};

}  // namespace

SystemFacts* NewSystemFacts() { return new Win32SystemFacts; }

}  // namespace lw
