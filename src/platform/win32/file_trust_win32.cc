#include "platform/win32/file_trust_win32.h"

#include <windows.h>
#include <aclapi.h>
#include <sddl.h>

#include <string>
#include <vector>

#include "platform/win32/run_text_win32.h"

namespace lw {
namespace {

using Kind = FileSystem::EntryFacts::Kind;

// GetFullPathName's answer for `path` (trailing blanks and dots of its
// names dropped, as every file call drops them); empty when it fails.
std::wstring FullPathOf(const std::wstring& path) {
  DWORD n = GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
  if (n == 0) return std::wstring();
  std::wstring full(n, L'\0');
  n = GetFullPathNameW(path.c_str(), n, full.data(), nullptr);
  if (n == 0 || n >= full.size()) return std::wstring();
  full.resize(n);
  return full;
}

// The folder part of a full path, a drive's root with its separator.
std::wstring FolderOfFull(const std::wstring& full) {
  const size_t slash = full.find_last_of(L"\\/");
  if (slash == std::wstring::npos) return std::wstring();
  std::wstring folder = full.substr(0, slash);
  if (folder.size() == 2 && folder[1] == L':') folder += L'\\';
  return folder;
}

bool SameName(const std::wstring& a, const std::wstring& b) {
  return CompareStringOrdinal(a.c_str(), static_cast<int>(a.size()), b.c_str(), static_cast<int>(b.size()), TRUE) ==
         CSTR_EQUAL;
}

// The final path of the open `h`; empty when the system cannot say.
std::wstring FinalPath(HANDLE h) {
  std::vector<WCHAR> buf(MAX_PATH + 1);
  for (;;) {
    const DWORD n = GetFinalPathNameByHandleW(h, buf.data(), static_cast<DWORD>(buf.size()), FILE_NAME_NORMALIZED);
    if (n == 0) return std::wstring();
    if (n < buf.size()) return std::wstring(buf.data(), n);
    buf.resize(n + 1);
  }
}

// Whether the file open as `h` is the entry `name` of `folder` itself, as
// the final paths of both say; true when they cannot be had.
bool IsOwnEntry(HANDLE h, const std::wstring& folder, const std::wstring& name) {
  const std::wstring file = FinalPath(h);
  if (file.empty()) return true;
  const HANDLE dir = CreateFileW(folder.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                 OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (dir == INVALID_HANDLE_VALUE) return true;
  std::wstring expected = FinalPath(dir);
  CloseHandle(dir);
  if (expected.empty()) return true;
  if (expected.back() != L'\\') expected += L'\\';
  expected += name;
  return SameName(file, expected);
}

bool SidIs(PSID sid, WELL_KNOWN_SID_TYPE type) { return IsWellKnownSid(sid, type) != FALSE; }

// The TrustedInstaller service's account, which owns the system's own folders.
bool IsTrustedInstaller(PSID sid) {
  PSID ti = nullptr;
  if (!ConvertStringSidToSidW(L"S-1-5-80-956008885-3418522649-1831038044-1853292631-2271478464", &ti)) return false;
  const bool same = EqualSid(sid, ti) != FALSE;
  LocalFree(ti);
  return same;
}

// The token user of this process; empty when it cannot be read.
std::vector<BYTE> ProcessUser() {
  std::vector<BYTE> buf;
  HANDLE token = nullptr;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) return buf;
  DWORD size = 0;
  GetTokenInformation(token, TokenUser, nullptr, 0, &size);
  buf.resize(size);
  if (size == 0 || !GetTokenInformation(token, TokenUser, buf.data(), size, &size)) buf.clear();
  CloseHandle(token);
  return buf;
}

// SYSTEM, the Administrators, TrustedInstaller and the run's own account.
bool IsTrusted(PSID sid, PSID self) {
  return SidIs(sid, WinLocalSystemSid) || SidIs(sid, WinBuiltinAdministratorsSid) || IsTrustedInstaller(sid) ||
         (self != nullptr && EqualSid(sid, self));
}

// An account's name for a line: the well-known groups by their English
// names, others as the system names them, or by their SID.
std::wstring AccountName(PSID sid) {
  static const struct {
    WELL_KNOWN_SID_TYPE type;
    const wchar_t* name;
  } kKnown[] = {
      {WinWorldSid, L"Everyone"},
      {WinBuiltinUsersSid, L"Users"},
      {WinAuthenticatedUserSid, L"Authenticated Users"},
      {WinInteractiveSid, L"Interactive"},
      {WinBuiltinGuestsSid, L"Guests"},
      {WinAnonymousSid, L"Anonymous"},
  };
  for (const auto& k : kKnown) {
    if (SidIs(sid, k.type)) return k.name;
  }
  WCHAR name[256], domain[256];
  DWORD name_size = 256, domain_size = 256;
  SID_NAME_USE use;
  if (LookupAccountSidW(nullptr, sid, name, &name_size, domain, &domain_size, &use)) {
    return domain_size > 0 ? std::wstring(domain) + L"\\" + name : std::wstring(name);
  }
  LPWSTR text = nullptr;
  std::wstring out = L"an account";
  if (ConvertSidToStringSidW(sid, &text)) {
    out = text;
    LocalFree(text);
  }
  return out;
}

// The rights on a folder that let an account put a file in a name's place:
// add files or folders, delete or rename what is in it, change its access
// list or owner, or rename the folder itself.
constexpr ACCESS_MASK kChangingRights = FILE_ADD_FILE | FILE_ADD_SUBDIRECTORY | FILE_DELETE_CHILD | DELETE |
                                        WRITE_DAC | WRITE_OWNER | GENERIC_WRITE | GENERIC_ALL | MAXIMUM_ALLOWED;

}  // namespace

bool IsPlainDiskFile(HANDLE h) {
  if (GetFileType(h) != FILE_TYPE_DISK) return false;
  BY_HANDLE_FILE_INFORMATION info;
  if (!GetFileInformationByHandle(h, &info)) return false;
  return !(info.dwFileAttributes & (FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY));
}

FileSystem::EntryFacts EntryFactsAt(TextForm form, const std::wstring& path) {
  FileSystem::EntryFacts facts;
  const std::wstring full = FullPathOf(path);
  const std::wstring folder = FolderOfFull(full);
  if (full.empty() || folder.empty() || full.find_first_of(L"*?", folder.size()) != std::wstring::npos) return facts;
  const std::wstring name = full.substr(full.find_last_of(L"\\/") + 1);
  if (name.empty()) return facts;
  const UINT previous = SetErrorMode(SEM_FAILCRITICALERRORS);
  WIN32_FIND_DATAW data;
  const HANDLE find = FindFirstFileW(full.c_str(), &data);
  if (find == INVALID_HANDLE_VALUE) {
    SetErrorMode(previous);
    return facts;
  }
  FindClose(find);
  if (data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) {
    facts.kind = Kind::kLink;
  } else if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
    facts.kind = Kind::kFolder;
  } else {
    facts.kind = Kind::kFile;
    if (!SameName(data.cFileName, name)) facts.long_name = TextFromWide(form, data.cFileName);
    // No data access: opening a FIFO for reading or writing could wait for
    // its other end.
    const HANDLE h = CreateFileW(full.c_str(), FILE_READ_ATTRIBUTES,
                                 FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                 FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (h != INVALID_HANDLE_VALUE) {
      const DWORD type = GetFileType(h);
      BY_HANDLE_FILE_INFORMATION info;
      if (type == FILE_TYPE_PIPE) {
        facts.kind = Kind::kFifo;
      } else if (type == FILE_TYPE_CHAR) {
        facts.kind = Kind::kDevice;
      } else if (type != FILE_TYPE_DISK) {
        facts.kind = Kind::kOther;
      } else if (GetFileInformationByHandle(h, &info)) {
        facts.names = info.nNumberOfLinks;
        if (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) facts.kind = Kind::kLink;
      }
      if (facts.kind == Kind::kFile && !IsOwnEntry(h, folder, data.cFileName)) facts.kind = Kind::kLink;
      CloseHandle(h);
    }
    // A file that cannot be opened even so (no right to read its
    // attributes) is taken as the plain file the folder lists.
  }
  SetErrorMode(previous);
  return facts;
}

bool ProcessIsPrivileged() {
  const std::vector<BYTE> user = ProcessUser();
  if (!user.empty() && SidIs(reinterpret_cast<const TOKEN_USER*>(user.data())->User.Sid, WinLocalSystemSid)) {
    return true;
  }
  HANDLE token = nullptr;
  if (OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) {
    TOKEN_ELEVATION elevation{};
    DWORD size = 0;
    const bool elevated = GetTokenInformation(token, TokenElevation, &elevation, sizeof elevation, &size) &&
                          elevation.TokenIsElevated != 0;
    CloseHandle(token);
    if (elevated) return true;
  }
  BYTE admins[SECURITY_MAX_SID_SIZE];
  DWORD size = sizeof admins;
  BOOL member = FALSE;
  return CreateWellKnownSid(WinBuiltinAdministratorsSid, nullptr, admins, &size) &&
         CheckTokenMembership(nullptr, admins, &member) && member;
}

std::wstring FolderOpenToOthersAt(const std::wstring& path) {
  std::wstring folder = FolderOfFull(FullPathOf(path));
  // A folder not made yet is made by whoever can write the one above it.
  while (!folder.empty() && GetFileAttributesW(folder.c_str()) == INVALID_FILE_ATTRIBUTES) {
    const std::wstring up = FolderOfFull(folder);
    if (up == folder) return std::wstring();
    folder = up;
  }
  if (folder.empty()) return std::wstring();
  PSID owner = nullptr;
  PACL dacl = nullptr;
  PSECURITY_DESCRIPTOR sd = nullptr;
  if (GetNamedSecurityInfoW(folder.c_str(), SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION,
                            &owner, nullptr, &dacl, nullptr, &sd) != ERROR_SUCCESS) {
    return std::wstring();
  }
  const std::vector<BYTE> user = ProcessUser();
  PSID self = user.empty() ? nullptr : reinterpret_cast<const TOKEN_USER*>(user.data())->User.Sid;
  const std::wstring say = L"the folder " + folder + L" ";
  std::wstring why;
  if (owner != nullptr && !IsTrusted(owner, self)) {
    why = say + L"belongs to " + AccountName(owner);
  } else if (dacl == nullptr) {
    why = say + L"has no access list: everyone can write it";
  } else {
    for (DWORD i = 0; i < dacl->AceCount && why.empty(); ++i) {
      ACE_HEADER* header = nullptr;
      if (!GetAce(dacl, i, reinterpret_cast<void**>(&header))) continue;
      if (header->AceType != ACCESS_ALLOWED_ACE_TYPE || (header->AceFlags & INHERIT_ONLY_ACE)) continue;
      const auto* ace = reinterpret_cast<const ACCESS_ALLOWED_ACE*>(header);
      PSID sid = const_cast<DWORD*>(&ace->SidStart);
      if ((ace->Mask & kChangingRights) != 0 && !IsTrusted(sid, self)) {
        why = say + L"can be written by " + AccountName(sid);
      }
    }
  }
  LocalFree(sd);
  return why;
}

}  // namespace lw
