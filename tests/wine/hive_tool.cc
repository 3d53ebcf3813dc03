// Makes user hives for the profile tests with the registry API itself, and
// tells which hives are loaded.
//
//   hive_tool save FILE [NAME=VALUE | env:NAME=VALUE]...
//       a hive holding the key User Shell Folders under
//       Software\Microsoft\Windows\CurrentVersion\Explorer (each NAME=VALUE a REG_EXPAND_SZ value) and
//       Environment (each env:NAME=VALUE), saved to FILE with RegSaveKeyW
//       (Wine writes its own text format, which its RegLoadKeyW reads)
//   hive_tool users
//       the names of HKEY_USERS' subkeys, one a line (a hive left loaded
//       shows here)
#include <windows.h>
#include <shellapi.h>

#include <cstdio>
#include <string>

namespace {

bool EnablePrivilege(const wchar_t* name) {
  HANDLE token = nullptr;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES | TOKEN_QUERY, &token)) return false;
  TOKEN_PRIVILEGES tp{};
  tp.PrivilegeCount = 1;
  tp.Privileges[0].Attributes = SE_PRIVILEGE_ENABLED;
  const bool ok = LookupPrivilegeValueW(nullptr, name, &tp.Privileges[0].Luid) &&
                  AdjustTokenPrivileges(token, FALSE, &tp, 0, nullptr, nullptr);
  CloseHandle(token);
  return ok;
}


int Save(int argc, wchar_t** argv) {
  EnablePrivilege(L"SeBackupPrivilege");
  const std::wstring scratch = L"Software\\LwHiveTool" + std::to_wstring(GetCurrentProcessId());
  HKEY root = nullptr;
  if (RegCreateKeyExW(HKEY_CURRENT_USER, scratch.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &root,
                      nullptr) != ERROR_SUCCESS) {
    std::fprintf(stderr, "hive_tool: cannot make the scratch key\n");
    return 1;
  }
  HKEY folders = nullptr;
  HKEY environment = nullptr;
  RegCreateKeyExW(root, L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\User Shell Folders", 0,
                  nullptr, 0, KEY_ALL_ACCESS, nullptr, &folders, nullptr);
  RegCreateKeyExW(root, L"Environment", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &environment, nullptr);
  for (int i = 3; i < argc; ++i) {
    std::wstring arg = argv[i];
    HKEY into = folders;
    if (arg.rfind(L"env:", 0) == 0) {
      arg = arg.substr(4);
      into = environment;
    }
    const size_t eq = arg.find(L'=');
    if (eq == std::wstring::npos) continue;
    const std::wstring name = arg.substr(0, eq);
    const std::wstring value = arg.substr(eq + 1);
    RegSetValueExW(into, name.c_str(), 0, REG_EXPAND_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                   static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
  }
  RegCloseKey(folders);
  RegCloseKey(environment);
  DeleteFileW(argv[2]);
  const LONG saved = RegSaveKeyW(root, argv[2], nullptr);
  RegCloseKey(root);
  RegDeleteTreeW(HKEY_CURRENT_USER, scratch.c_str());
  if (saved != ERROR_SUCCESS) {
    std::fprintf(stderr, "hive_tool: RegSaveKeyW failed: %ld\n", saved);
    return 1;
  }
  return 0;
}

int Users() {
  for (DWORD i = 0;; ++i) {
    wchar_t name[256];
    DWORD len = 256;
    if (RegEnumKeyExW(HKEY_USERS, i, name, &len, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
    char out[1024];
    const int n = WideCharToMultiByte(CP_UTF8, 0, name, static_cast<int>(len), out, sizeof(out) - 1, nullptr, nullptr);
    out[n > 0 ? n : 0] = 0;
    std::printf("%s\n", out);
  }
  return 0;
}

}  // namespace

int main() {
  int argc = 0;
  wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
  if (argc >= 3 && std::wstring(argv[1]) == L"save") return Save(argc, argv);
  if (argc == 2 && std::wstring(argv[1]) == L"users") return Users();
  std::fprintf(stderr, "usage: hive_tool save FILE [NAME=VALUE | env:NAME=VALUE]... | hive_tool users\n");
  return 2;
}
