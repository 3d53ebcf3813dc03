// The machine, user and process facts from the Win32 API, through the ANSI
// calls.
#include <winsock2.h>
#include <windows.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/machine_facts.h"
#include "platform/system_parts.h"
#include "platform/win32/ansi_text_win32.h"

namespace lw {
namespace {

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

class Win32MachineFacts : public MachineFacts {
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
    // The format is looked for first: the clipboard is opened only when it
    // offers text, so a picture on it never makes the clipboard busy for us.
    if (!IsClipboardFormatAvailable(CF_TEXT)) return ClipboardRead{};
    if (!OpenClipboard(nullptr)) return ClipboardRead{ClipboardRead::Status::kBusy, ""};
    ClipboardRead read;
    if (HANDLE data = GetClipboardData(CF_TEXT)) {
      if (const char* text = static_cast<const char*>(GlobalLock(data))) {
        read.status = ClipboardRead::Status::kText;
        read.text = CutAtZero(text, GlobalSize(data));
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
    return NameRead{true, CutAtZero(buffer, sizeof buffer), 0, ""};
  }

  std::optional<std::string> UserName() override {
    char buffer[257] = {};
    DWORD size = sizeof buffer;
    if (!GetUserNameA(buffer, &size)) return std::nullopt;
    return CutAtZero(buffer, sizeof buffer);
  }

  std::optional<std::string> AccountDomain(const std::string& account) override {
    // LookupAccountNameA on the local computer, asked without buffers first
    // for the SID size and the domain's length, then with a domain buffer one
    // character longer than that length.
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
    return CutAtZero(domain.data(), domain.size());
  }

  std::string CurrentDirectory() override {
    return SizedText([](char* b, UINT n) { return static_cast<UINT>(GetCurrentDirectoryA(n, b)); });
  }

  std::string ModulePath() override {
    char buffer[261] = {};
    GetModuleFileNameA(nullptr, buffer, sizeof buffer);
    return CutAtZero(buffer, sizeof buffer);
  }

  HostLookup HostIpv4Address() override {
    // Winsock 1.1 for the one lookup, cleaned up again after a successful
    // start whatever the lookup gave: gethostname into 260 characters, then
    // gethostbyname, and the entry's first address written by inet_ntoa.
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

  std::optional<std::array<uint8_t, 256>> KeyboardState() override {
    BYTE state[256] = {};
    if (!GetKeyboardState(state)) return std::nullopt;
    std::array<uint8_t, 256> bytes;
    std::memcpy(bytes.data(), state, bytes.size());
    return bytes;
  }
};

}  // namespace

MachineFacts* NewSystemMachineFacts() { return new Win32MachineFacts; }

}  // namespace lw
