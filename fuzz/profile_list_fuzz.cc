// Fuzzes the choice of a run's user profiles and each profile's folders as
// its hive names them, on any list of profiles and any hive values: it must
// never crash, and what it chooses must keep the rules a run relies on (no
// system or setup account, no link out of the root, no missing folder, no
// folder twice; a POSIX profile's folders in the POSIX form, never a drive).
//
// The input is lines: "P SID|FOLDER|FLAGS" a listed profile (FLAGS: e the
// folder exists, l a link out, t temporary; IDENTITY after a second "|"),
// "D FOLDER|FLAGS" the Default profile, "X PATTERNS" ProfilesExcept,
// "S NAME=VALUE" a User Shell Folders value, "E NAME=VALUE" an Environment
// value, "M NAME=VALUE" a machine variable, "A" Profiles=All, "F"
// Profiles=Default.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "common/ascii_case.h"
#include "jobs/user_profile_run.h"
#include "platform/fake/fake_platform.h"

namespace {

void Check(bool ok, const char* what) {
  if (!ok) {
    std::fprintf(stderr, "profile_list_fuzz: %s\n", what);
    std::abort();
  }
}

std::vector<std::string> Split(std::string_view text, char at) {
  std::vector<std::string> parts;
  size_t begin = 0;
  while (true) {
    const size_t end = text.find(at, begin);
    parts.emplace_back(text.substr(begin, end == std::string_view::npos ? std::string_view::npos : end - begin));
    if (end == std::string_view::npos) return parts;
    begin = end + 1;
  }
}

lw::UserProfileEntry Entry(const std::string& sid, const std::vector<std::string>& parts) {
  lw::UserProfileEntry e;
  e.sid = sid;
  e.folder = parts.size() > 0 ? parts[0] : "";
  const std::string flags = parts.size() > 1 ? parts[1] : "";
  e.folder_exists = flags.find('e') != std::string::npos;
  e.link_out = flags.find('l') != std::string::npos;
  e.temporary = flags.find('t') != std::string::npos;
  e.identity = parts.size() > 2 ? parts[2] : e.folder;
  e.hive = e.folder + "\\NTUSER.DAT";
  return e;
}

std::pair<std::string, std::string> NameValue(const std::string& text) {
  const size_t eq = text.find('=');
  return {text.substr(0, eq), eq == std::string::npos ? "" : text.substr(eq + 1)};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  lw::FakePlatform fake;
  lw::ProfileScope scope{false, false, false};
  std::string except;
  lw::UserHiveValues hive;
  for (const std::string& line : Split(input, '\n')) {
    if (line.empty()) continue;
    const std::string rest = line.size() > 2 ? line.substr(2) : "";
    switch (line[0]) {
      case 'P': {
        const std::vector<std::string> parts = Split(rest, '|');
        fake.user_profiles.listing.profiles.push_back(
            Entry(parts[0], std::vector<std::string>(parts.begin() + 1, parts.end())));
        break;
      }
      case 'D':
        fake.user_profiles.default_profile = Entry("", Split(rest, '|'));
        break;
      case 'X':
        except = rest;
        break;
      case 'S':
        hive.shell_folders.push_back(NameValue(rest));
        break;
      case 'E':
        hive.environment.push_back(NameValue(rest));
        break;
      case 'M':
        fake.environment.block.push_back(rest);
        break;
      case 'A':
        scope.all = true;
        break;
      case 'F':
        scope.default_profile = true;
        break;
    }
  }
  const lw::ProfileSelection selection = lw::SelectProfiles(fake.user_profiles, scope, except, "/root");
  Check(selection.problem.empty() != selection.profiles.empty(), "a problem with profiles, or none without one");
  std::set<std::string> identities;
  for (const lw::RunProfile& p : selection.profiles) {
    Check(p.entry.folder_exists && !p.entry.link_out, "a missing folder or a link out is run");
    Check(p.is_default || !lw::IsSystemProfile(p.entry, p.name), "a system or setup account is run");
    Check(identities.insert(lw::AsciiUpper(p.entry.identity.empty() ? p.entry.folder : p.entry.identity)).second,
          "one folder is run twice");
    const lw::ProfileFacts facts = lw::ResolveProfileFacts(p, hive, fake.environment);
    for (const auto& [csidl, folder] : facts.folders) {
      if (!p.entry.folder.empty() && p.entry.folder[0] == '/') {
        Check(folder.find('\\') == std::string::npos, "a POSIX profile's folder holds a backslash");
        Check(folder.size() < 2 || folder[1] != ':', "a POSIX profile's folder names a drive");
      }
    }
    const lw::RunContext run = lw::RunContextOf(fake.platform);
    const lw::ProfileParts parts(run, facts);
    (void)parts.context().environment->ExpandVariables("%USERPROFILE%\\%APPDATA%\\%NOPE%");
    Check(parts.context().machine->UserName() == p.name, "the profile's user name is not its own");
  }
  return 0;
}
