#include <windows.h>
#include <aclapi.h>
#include <sddl.h>

#include "platform/folder_access.h"
#include "platform/system_parts.h"
#include "platform/win32/run_text_win32.h"

namespace lw {
namespace {

// The well-known groups that hold every user of the machine.
bool IsAnyUserGroup(PSID sid) {
  static const WELL_KNOWN_SID_TYPE kGroups[] = {WinWorldSid, WinBuiltinUsersSid,
                                                WinAuthenticatedUserSid, WinInteractiveSid};
  for (WELL_KNOWN_SID_TYPE type : kGroups) {
    if (IsWellKnownSid(sid, type)) return true;
  }
  return false;
}

// The rights that let a user put a file of their own where the target is,
// or give themselves that right.
constexpr ACCESS_MASK kWriteRights = FILE_ADD_FILE | FILE_WRITE_DATA | FILE_ADD_SUBDIRECTORY |
                                     FILE_APPEND_DATA | GENERIC_WRITE | GENERIC_ALL | WRITE_DAC |
                                     WRITE_OWNER;

class Win32FolderAccess : public FolderAccess {
 public:
  explicit Win32FolderAccess(TextForm form) : form_(form) {}

  bool AnyUserCanWrite(const std::string& folder) override {
    std::wstring path = WideFromText(form_, folder);
    PACL dacl = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (GetNamedSecurityInfoW(path.data(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr,
                              &dacl, nullptr, &descriptor) != ERROR_SUCCESS) {
      return false;
    }
    bool writable = dacl == nullptr;  // no DACL: everyone may do everything
    ACCESS_MASK denied = 0;
    for (DWORD i = 0; dacl != nullptr && i < dacl->AceCount && !writable; ++i) {
      void* entry = nullptr;
      if (!GetAce(dacl, i, &entry)) break;
      const auto* header = static_cast<const ACE_HEADER*>(entry);
      if ((header->AceFlags & INHERIT_ONLY_ACE) != 0) continue;
      // Allowed and denied entries share their layout up to the SID.
      const auto* ace = static_cast<const ACCESS_ALLOWED_ACE*>(entry);
      PSID sid = const_cast<DWORD*>(&ace->SidStart);
      if (!IsAnyUserGroup(sid)) continue;
      // The entries are in order: a right denied before it is allowed stays denied.
      if (header->AceType == ACCESS_DENIED_ACE_TYPE) denied |= ace->Mask;
      if (header->AceType == ACCESS_ALLOWED_ACE_TYPE) writable = (ace->Mask & kWriteRights & ~denied) != 0;
    }
    LocalFree(descriptor);
    return writable;
  }

 private:
  TextForm form_;
};

}  // namespace

FolderAccess* NewSystemFolderAccess(TextForm form) { return new Win32FolderAccess(form); }

}  // namespace lw
