// The groups of the process token, named by the local account lookup: the
// token already holds every group the user is in, nested ones included, as
// the logon worked them out, so no directory is asked and the answer is the
// one access checks use.
#include <windows.h>
#include <sddl.h>

#include <string>
#include <utility>
#include <vector>

#include "platform/group_facts.h"
#include "platform/system_parts.h"
#include "platform/win32/run_text_win32.h"

namespace lw {
namespace {

std::string SidText(PSID sid) {
  LPWSTR text = nullptr;
  if (!ConvertSidToStringSidW(sid, &text)) return std::string();
  std::string utf8 = NarrowFrom(CP_UTF8, text);
  LocalFree(text);
  return utf8;
}

// The account lookup's domain and name of `sid`; both empty when the lookup
// fails (a SID no authority the machine knows can name).
void NameOf(PSID sid, GroupFact& group) {
  std::wstring name(256, L'\0');
  std::wstring domain(256, L'\0');
  for (int attempt = 0; attempt < 2; ++attempt) {
    DWORD name_size = static_cast<DWORD>(name.size());
    DWORD domain_size = static_cast<DWORD>(domain.size());
    SID_NAME_USE use;
    if (LookupAccountSidW(nullptr, sid, name.data(), &name_size, domain.data(), &domain_size,
                          &use)) {
      group.name = NarrowFrom(CP_UTF8, std::wstring_view(name.c_str()));
      group.domain = NarrowFrom(CP_UTF8, std::wstring_view(domain.c_str()));
      return;
    }
    if (GetLastError() != ERROR_INSUFFICIENT_BUFFER) return;
    // The sizes asked for, the terminating zeros included.
    name.assign(name_size + 1, L'\0');
    domain.assign(domain_size + 1, L'\0');
  }
}

class Win32GroupFacts : public GroupFacts {
 public:
  std::vector<GroupFact> UserGroups() override {
    HANDLE token = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) return {};
    DWORD size = 0;
    GetTokenInformation(token, TokenGroups, nullptr, 0, &size);
    // TOKEN_GROUPS holds pointers: a buffer of 8-byte units keeps it aligned.
    std::vector<unsigned long long> buffer((size + 7) / 8 + 1);
    const bool read = size != 0 && GetTokenInformation(token, TokenGroups, buffer.data(),
                                                       static_cast<DWORD>(buffer.size() * 8), &size);
    CloseHandle(token);
    if (!read) return {};
    const auto* token_groups = reinterpret_cast<const TOKEN_GROUPS*>(buffer.data());
    std::vector<GroupFact> groups;
    for (DWORD i = 0; i < token_groups->GroupCount; ++i) {
      const SID_AND_ATTRIBUTES& entry = token_groups->Groups[i];
      // The logon session's SID and the integrity label are no groups anyone
      // administers (group_facts.h).
      if ((entry.Attributes & SE_GROUP_LOGON_ID) == SE_GROUP_LOGON_ID) continue;
      if ((entry.Attributes & SE_GROUP_INTEGRITY) != 0) continue;
      GroupFact group;
      group.sid_text = SidText(entry.Sid);
      NameOf(entry.Sid, group);
      groups.push_back(std::move(group));
    }
    return groups;
  }
};

}  // namespace

GroupFacts* NewSystemGroupFacts() { return new Win32GroupFacts; }

}  // namespace lw
