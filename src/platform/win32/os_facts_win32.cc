// The OS facts through RtlGetVersion, the registry and GetNativeSystemInfo.
#include <windows.h>

#include <string>

#include "platform/os_facts.h"
#include "platform/system_parts.h"

namespace lw {
namespace {

using RtlGetVersionFn = LONG(WINAPI*)(OSVERSIONINFOW*);

// A text value of the CurrentVersion key in the 64-bit view (a 32-bit
// program would otherwise read its WOW64 copy); empty when missing.
std::string CurrentVersionText(const char* name) {
  HKEY key = nullptr;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion", 0,
                    KEY_QUERY_VALUE | KEY_WOW64_64KEY, &key) != ERROR_SUCCESS) {
    return std::string();
  }
  char data[256] = {};
  DWORD size = sizeof data - 1;  // room for the terminator a stored value may lack
  DWORD type = 0;
  const LONG status = RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<BYTE*>(data), &size);
  RegCloseKey(key);
  if (status != ERROR_SUCCESS || type != REG_SZ) return std::string();
  return std::string(data);
}

std::string ArchitectureName(WORD architecture) {
  switch (architecture) {
    case PROCESSOR_ARCHITECTURE_AMD64: return "x64";
    case PROCESSOR_ARCHITECTURE_INTEL: return "x86";
    case PROCESSOR_ARCHITECTURE_ARM64: return "ARM64";
    case PROCESSOR_ARCHITECTURE_ARM: return "ARM";
    default: return std::string();
  }
}

class Win32OsFacts : public OsFacts {
 public:
  OsDescription Describe() override {
    OsDescription d;
    HMODULE ntdll = GetModuleHandleA("ntdll.dll");
    auto get_version = ntdll ? reinterpret_cast<RtlGetVersionFn>(
                                   reinterpret_cast<void*>(GetProcAddress(ntdll, "RtlGetVersion")))
                             : nullptr;
    OSVERSIONINFOW info = {};
    info.dwOSVersionInfoSize = sizeof info;
    if (get_version && get_version(&info) == 0) {
      d.version = std::to_string(info.dwMajorVersion) + "." + std::to_string(info.dwMinorVersion);
      d.build = std::to_string(info.dwBuildNumber);
    }
    d.edition = CurrentVersionText("EditionID");
    if (d.edition.empty()) d.edition = CurrentVersionText("ProductName");
    SYSTEM_INFO system = {};
    GetNativeSystemInfo(&system);
    d.architecture = ArchitectureName(system.wProcessorArchitecture);
    return d;
  }
};

}  // namespace

OsFacts* NewSystemOsFacts() { return new Win32OsFacts; }

}  // namespace lw
