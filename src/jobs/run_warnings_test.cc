#include "jobs/run_warnings.h"

#include <gtest/gtest.h>

#include "platform/fake/fake_platform.h"

namespace lw {
namespace {

TEST(RunWarningsTest, QuotedTargetWithMoreTextGetsTheLinesToWrite) {
  const std::string head = "TargetFile is a quoted path followed by more text, and all of it becomes the link's "
                           "target; write ";
  const struct {
    const char* target;
    const char* arguments;
    std::string advice;
  } cases[] = {
      {"\"C:\\Program Files\\App\\app.exe\" /silent", "",
       head + "TargetFile=C:\\Program Files\\App\\app.exe and Arguments=/silent"},
      {"  'C:\\A B\\a.exe'   -x -y ", "/log",
       head + "TargetFile=C:\\A B\\a.exe and Arguments=-x -y /log"},
      {"\"C:\\Program Files\\App\\app.exe\"", "", ""},  // quotes alone: nothing after them
      {"\"C:\\Program Files\\App\\app.exe\"   ", "", ""},
      {"C:\\Apps\\app.exe /silent", "", ""},  // not quoted
      {"\"\" /x", "", ""},                     // nothing in the quotes
      {"\"C:\\unclosed /x", "", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(QuotedTargetAdvice(c.target, c.arguments), c.advice) << c.target;
}

// The warnings judge the section as the reader kept it: a job file changed
// after the section was read changes nothing they say.
TEST(RunWarningsTest, UnknownKeysAndTheQuotedTargetAsTheJobWroteThem) {
  FakePlatform fake;
  JobSettings settings;
  settings.job_file = "C:\\Jobs\\job.ini";
  auto set = [&](const char* key, const char* value) { fake.profile.Set(settings.job_file, "SHORTCUT2", key, value); };
  set("TargetFile", "\"#PROGRAMS#\\a.exe\" /s");
  set("Descripton", "d");
  set("shortcutfile", "a.lnk");
  set("Frobnicate", "1");
  SectionPlan plan;
  plan.number = 2;
  ASSERT_TRUE(ReadShortcutDefinition(fake.profile, settings, 2, plan.spec));
  plan.spec.link.target = "\"C:\\Menu\\a.exe\" /s";  // as expanded
  set("TargetFile", "C:\\Menu\\a.exe");
  set("Arguments", "/changed");
  EXPECT_EQ(SectionWarnings(plan),
            (std::vector<std::string>{
                "unknown key Descripton (did you mean Description?)", "unknown key Frobnicate",
                "TargetFile is a quoted path followed by more text, and all of it becomes the link's target; "
                "write TargetFile=#PROGRAMS#\\a.exe and Arguments=/s"}));
  plan.spec.link.target = "C:\\Menu\\a.exe";
  plan.spec.written.keys = {"TargetFile"};
  EXPECT_TRUE(SectionWarnings(plan).empty());
}

}  // namespace
}  // namespace lw
