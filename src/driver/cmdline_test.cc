#include "driver/cmdline.h"

#include <gtest/gtest.h>

#include "platform/fake/fake_platform.h"

namespace lw {
namespace {

class CmdlineTest : public ::testing::Test {
 protected:
  CommandLine Parse(const std::vector<std::string>& params) {
    return ParseCommandLine(params, fake_.files.program_path);
  }

  FakePlatform fake_;
};

struct SplitCase {
  const char* param;
  const char* name;
  const char* value;
};

TEST(SwitchTextTest, SplitsNameAndValue) {
  const SplitCase cases[] = {
      {"/L:anything", "L", "anything"},
      {"-D=x", "D", "x"},
      {"C:\\jobs\\a.ini", "C", "\\jobs\\a.ini"},
      {"job.ini", "job.ini", ""},
      {"/a=b:c", "a", "b:c"},
      {"/a:b=c", "a", "b=c"},
      {"//x", "/x", ""},  // exactly one prefix character is dropped
      {"-/x:1", "/x", "1"},
      {"/", "", ""},
      {"", "", ""},
      {"=v", "", "v"},
      {"/:", "", ""},
  };
  for (const SplitCase& c : cases) {
    EXPECT_EQ(SwitchName(c.param), c.name) << c.param;
    EXPECT_EQ(SwitchValue(c.param), c.value) << c.param;
  }
  EXPECT_EQ(FindSwitchSeparator(""), 0u);
  EXPECT_EQ(FindSwitchSeparator("ab=c:d"), 3u);
  EXPECT_EQ(StripSwitchPrefix("-"), "");
  EXPECT_EQ(StripSwitchPrefix("x-"), "x-");
}

TEST_F(CmdlineTest, FillsTheArrayWithCutTexts) {
  fake_.files.program_path = "C:\\Tools\\LWBUILD.EXE";
  const std::string long_name(25, 'n');
  const std::string long_value(140, 'v');
  const CommandLine cl = Parse({"/" + long_name + ":" + long_value, "-?"});
  const std::vector<ParsedParameter>& a = cl.parsed;
  ASSERT_EQ(a.size(), 3u);
  EXPECT_EQ(a[0].switch_name, "LWBUILD.EXE");
  EXPECT_EQ(a[0].value, "C:\\Tools\\");
  EXPECT_EQ(a[1].switch_name, std::string(20, 'n'));
  EXPECT_EQ(a[1].value, std::string(128, 'v'));
  EXPECT_EQ(a[2].switch_name, "?");
  EXPECT_EQ(cl.Count(), 2);
  EXPECT_EQ(cl.Text(1), "/" + long_name + ":" + long_value);
  EXPECT_EQ(cl.Text(3), "");
}

TEST_F(CmdlineTest, NoParametersLeaveTheArrayEmpty) {
  const CommandLine cl = Parse({});
  EXPECT_TRUE(cl.parsed.empty());
  EXPECT_EQ(cl.Count(), 0);
  EXPECT_FALSE(HasSwitch(cl, "?", true));
}

TEST_F(CmdlineTest, HasSwitchUpperCasesBasicLettersOnly) {
  const CommandLine cl = Parse({"/x\xe9", "job.ini"});
  EXPECT_TRUE(HasSwitch(cl, "X\xe9", true));
  EXPECT_TRUE(HasSwitch(cl, "-X\xe9", true));
  EXPECT_FALSE(HasSwitch(cl, "X\xc9", true));  // é is not upper-cased to É
  EXPECT_FALSE(HasSwitch(cl, "X\xe9", false));
  EXPECT_TRUE(HasSwitch(cl, "JOB.INI", true));  // every entry is scanned
  // Entry 0 (the program) is never consulted.
  EXPECT_FALSE(HasSwitch(cl, "LWBUILD.EXE", true));
}

}  // namespace
}  // namespace lw
