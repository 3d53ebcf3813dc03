#include "jobs/link_safety.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "jobs/job_file.h"
#include "jobs/run_context.h"
#include "platform/fake/fake_platform.h"

namespace lw {
namespace {

std::vector<std::string> NamesOf(const std::vector<lnk::LinkRisk>& risks) {
  std::vector<std::string> names;
  for (const lnk::LinkRisk& r : risks) names.emplace_back(r.name);
  return names;
}

// What a section asks decides which of its link's risks are judged.
TEST(LinkSafetyTest, TheSectionDecidesWhatIsJudged) {
  JobSettings settings;
  ShortcutSpec spec;
  spec.link_file = "C:\\Links\\app.lnk";
  spec.link.target = "\\\\server\\apps\\app.exe";
  spec.link.icon_path = "\\\\server\\icons\\app.ico";
  EXPECT_EQ(NamesOf(UnallowedRisks(settings, spec)), (std::vector<std::string>{"RemoteIcon", "RemoteTarget"}));
  EXPECT_EQ(WritableTargetCheck(settings, spec), SafetyCheck::kWarn);

  spec.safety_allow = {"remoteTARGET", "Nonsense", "WritableTarget"};
  EXPECT_EQ(NamesOf(UnallowedRisks(settings, spec)), std::vector<std::string>{"RemoteIcon"});
  EXPECT_EQ(WritableTargetCheck(settings, spec), SafetyCheck::kOff);
  spec.safety_allow.clear();

  settings.safety_check = SafetyCheck::kError;
  EXPECT_EQ(WritableTargetCheck(settings, spec), SafetyCheck::kError);
  spec.action = LinkAction::kDelete;  // removing a risky link is no risk
  EXPECT_TRUE(UnallowedRisks(settings, spec).empty());
  EXPECT_EQ(WritableTargetCheck(settings, spec), SafetyCheck::kOff);
  spec.action = LinkAction::kUpdate;
  settings.safety_check = SafetyCheck::kOff;
  EXPECT_TRUE(UnallowedRisks(settings, spec).empty());
  EXPECT_EQ(WritableTargetCheck(settings, spec), SafetyCheck::kOff);
}

// The all-users risk needs both facts: the link in a folder of all users,
// and the target's folder writable by any user.
TEST(LinkSafetyTest, WritableTargetOfAnAllUsersLink) {
  FakePlatform fake;
  fake.folders.shell_folders = {{0x19, "C:\\Users\\Public\\Desktop"},
                                {0x16, "C:\\ProgramData\\Microsoft\\Windows\\Start Menu"}};
  fake.folder_access.writable = {"C:\\Tools\\", "C:\\Users\\ann\\AppData\\Local\\App\\"};
  fake.environment.block = {"LOCALAPPDATA=C:\\Users\\ann\\AppData\\Local"};
  const RunContext run = RunContextOf(fake.platform);
  const struct {
    const char* link;
    const char* target;
    bool found;
  } cases[] = {
      {"C:\\Users\\Public\\Desktop\\Tool.lnk", "C:\\Tools\\tool.exe", true},
      {"c:\\users\\public\\desktop\\sub\\Tool.lnk", "C:\\TOOLS\\tool.exe", true},
      {"C:\\ProgramData\\Microsoft\\Windows\\Start Menu\\Programs\\Tool.lnk", "C:\\Tools\\tool.exe", true},
      {"C:\\Users\\Public\\Desktop\\App.lnk", "%LOCALAPPDATA%\\App\\app.exe", true},
      {"C:\\Users\\Public\\Desktop\\App.lnk", "C:\\Program Files\\App\\app.exe", false},  // not writable
      {"C:\\Users\\ann\\Desktop\\Tool.lnk", "C:\\Tools\\tool.exe", false},  // one user's link
      {"C:\\Users\\Public\\DesktopOld\\Tool.lnk", "C:\\Tools\\tool.exe", false},  // not under it
      {"C:\\Users\\Public\\Desktop\\Tool.lnk", "\\\\server\\tools\\tool.exe", false},  // RemoteTarget's
      {"C:\\Users\\Public\\Desktop\\Tool.lnk", "tool.exe", false},  // no folder to judge
  };
  for (const auto& c : cases) {
    const std::optional<lnk::LinkRisk> risk = WritableTargetOf(run, c.link, c.target);
    EXPECT_EQ(risk.has_value(), c.found) << c.link << " -> " << c.target;
    if (risk) {
      EXPECT_EQ(risk->name, lnk::kWritableTarget);
    }
  }
  EXPECT_EQ(WritableTargetOf(run, "C:\\Users\\Public\\Desktop\\Tool.lnk", "C:\\Tools\\tool.exe")->text,
            "the link is for all users and its target C:\\Tools\\tool.exe sits in a folder any user can "
            "write, so one user can replace what every user starts: install it under Program Files or "
            "make the folder writable by administrators alone");
}

}  // namespace
}  // namespace lw
