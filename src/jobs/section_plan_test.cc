#include "jobs/section_plan.h"

#include <gtest/gtest.h>

#include "platform/fake/fake_platform.h"

namespace lw {
namespace {

using Lines = std::vector<std::string>;

class SectionPlanTest : public ::testing::Test {
 protected:
  static constexpr const char* kJob = "C:\\Jobs\\job.ini";
  SectionPlanTest() {
    settings.JobFile = kJob;
    settings.TokensOff = true;
    fake.files.AddFolder("C:\\Links");
  }
  void Section(int n, const std::string& key, const std::string& value) {
    fake.profile.Set(kJob, "SHORTCUT" + std::to_string(n), key, value);
  }
  // Planning may read, never write: no link, folder, file or log line.
  void ExpectNothingWritten() {
    EXPECT_TRUE(fake.links.saved.empty());
    EXPECT_TRUE(fake.files.made_folders.empty());
    EXPECT_EQ(fake.files.append_calls, 0);
    EXPECT_TRUE(fake.console.lines.empty());
  }

  FakePlatform fake;
  JobSettings settings;
};

TEST_F(SectionPlanTest, ValidSectionIsPlannedAsAWriteAndPrintsItsProperties) {
  Section(2, "TargetFile", "C:\\Apps\\app.exe");
  Section(2, "ShortcutFile", "C:\\Links\\New\\app.lnk");
  Section(2, "Arguments", "/x #DESKTOP#");
  Section(2, "ShowWindow", "2");
  Section(2, "HotKey_Ctrl", "1");
  Section(2, "HotKey_Char", "a");
  Section(2, "ForceDir", "1");

  const SectionPlan plan = PlanSection(settings, 2, "C:\\Logs\\run.log", nullptr);
  ExpectNothingWritten();
  EXPECT_EQ(plan.action, SectionAction::kWrite);
  EXPECT_EQ(plan.number, 2);
  EXPECT_FALSE(plan.tokens_on);
  EXPECT_EQ(plan.log_path, "C:\\Logs\\run.log");
  EXPECT_EQ(DescribeSectionPlan(plan),
            (Lines{"[SHORTCUT2] write C:\\Links\\New\\app.lnk",
                   "    TargetFile=C:\\Apps\\app.exe",
                   "    Arguments=/x #DESKTOP#",  // replacements are off
                   "    WorkingDirectory=",
                   "    Description=",
                   "    IconFile=",
                   "    IconIndex=0",
                   "    ShowCommand=3",
                   "    HotKey=0x0241",
                   "    ForceDir=1"}));
}

TEST_F(SectionPlanTest, SectionWithoutTargetOrLinkIsNotRead) {
  Section(1, "TargetFile", "C:\\Apps\\app.exe");  // no ShortcutFile
  const SectionPlan plan = PlanSection(settings, 1, "", nullptr);
  ExpectNothingWritten();
  EXPECT_EQ(plan.action, SectionAction::kNotRead);
  EXPECT_EQ(DescribeSectionPlan(plan),
            (Lines{"[SHORTCUT1] not read: section, TargetFile or ShortcutFile missing"}));
  EXPECT_EQ(PlanSection(settings, 7, "", nullptr).action, SectionAction::kNotRead);  // no section at all
}

}  // namespace
}  // namespace lw
