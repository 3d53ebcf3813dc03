#include "driver/cmdline.h"

#include <gtest/gtest.h>

#include "platform/fake/fake_platform.h"

namespace lw {
namespace {

class CmdlineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fake_.files.AddFolder("C:\\jobs");
    fake_.files.AddFile("C:\\jobs\\a.ini");
    fake_.files.AddFile("D:\\jobs\\a.ini");
    fake_.files.AddFile("l:\\x.ini");
  }
  CommandLine Parse(const std::vector<std::string>& params) {
    return ParseCommandLine(params, fake_.files.program_path);
  }
  int Classify(const std::vector<std::string>& params) {
    return ClassifyCommandLine(Parse(params), fake_.files);
  }

  FakePlatform fake_;
};

struct ModeCase {
  std::vector<std::string> params;
  int mode;
};

TEST_F(CmdlineTest, ClassifiesEveryRunMode) {
  const ModeCase cases[] = {
      {{}, kInvalidCommand},
      {{"/?", "C:\\jobs\\a.ini"}, kInvalidCommand},
      {{"C:\\jobs\\a.ini", "C:\\jobs\\a.ini"}, kInvalidCommand},
      {{"/?"}, kShowHelp},
      {{"-?"}, kShowHelp},
      {{"?"}, kShowHelp},
      {{"/l"}, kListTokens},
      {{"-L"}, kListTokens},
      {{"L"}, kListTokens},
      {{"l"}, kListTokens},
      {{"/L:anything"}, kListTokens},
      {{"/d"}, kWriteDemo},
      {{"-D=x"}, kWriteDemo},
      {{"d"}, kWriteDemo},
      {{"D"}, kWriteDemo},
      {{"C:\\jobs\\a.ini"}, kRunJob},
      {{"C:\\jobs"}, kRunJob},  // a folder counts as an existing entry
      {{"C:\\jobs\\b.ini"}, kJobNotFound},
      // Drive letters D and L are paths, not switches.
      {{"D:\\jobs\\a.ini"}, kRunJob},
      {{"l:\\x.ini"}, kRunJob},
      {{"D:\\jobs\\missing.ini"}, kJobNotFound},
      {{"L:"}, kJobNotFound},
      {{"?:x"}, kJobNotFound},
      // Longer switch names are no switches of this program.
      {{"/Demo"}, kJobNotFound},
      {{"/??"}, kJobNotFound},
      // A bare prefix has an empty switch name and never faults.
      {{"/"}, kJobNotFound},
      {{"-"}, kJobNotFound},
      // The help and version forms of other programs.
      {{"--help"}, kShowHelp},
      {{"-h"}, kShowHelp},
      {{"/h"}, kShowHelp},
      {{"-H:x"}, kShowHelp},
      {{"--version"}, kShowVersion},
      {{"h"}, kJobNotFound},  // bare, it is a file name
      {{"--HELP"}, kJobNotFound},
      {{"--Version"}, kJobNotFound},
      {{"-version"}, kJobNotFound},
      {{"/help"}, kJobNotFound},
  };
  for (const ModeCase& c : cases) {
    std::string shown;
    for (const auto& p : c.params) shown += "[" + p + "]";
    EXPECT_EQ(Classify(c.params), c.mode) << shown;
  }
}

TEST_F(CmdlineTest, ExistenceTestSeesTheParameterAsTyped) {
  fake_.files.AddFile("/Demo");
  EXPECT_EQ(Classify({"/Demo"}), kRunJob);
}

TEST_F(CmdlineTest, JobFilesNamedLikeTheNewerSwitchesStillRun) {
  // The help and version switches came later: a job file of that name, which
  // ran before they existed, still runs. The older switches win as always.
  for (const char* name : {"--help", "-h", "/h", "--version", "/D"}) fake_.files.AddFile(name);
  EXPECT_EQ(Classify({"--help"}), kRunJob);
  EXPECT_EQ(Classify({"-h"}), kRunJob);
  EXPECT_EQ(Classify({"/h"}), kRunJob);
  EXPECT_EQ(Classify({"--version"}), kRunJob);
  EXPECT_EQ(Classify({"/D"}), kWriteDemo);
}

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
  const TPArray& a = cl.entries;
  ASSERT_EQ(a.size(), 3u);
  EXPECT_EQ(a[0].Name, "LWBUILD.EXE");
  EXPECT_EQ(a[0].Value, "C:\\Tools\\");
  EXPECT_EQ(a[1].Name, std::string(20, 'n'));
  EXPECT_EQ(a[1].Value, std::string(128, 'v'));
  EXPECT_EQ(a[2].Name, "?");
  EXPECT_EQ(cl.Count(), 2);
  EXPECT_EQ(cl.Text(1), "/" + long_name + ":" + long_value);
  EXPECT_EQ(cl.Text(3), "");
}

TEST_F(CmdlineTest, NoParametersLeaveTheArrayEmpty) {
  const CommandLine cl = Parse({});
  EXPECT_TRUE(cl.entries.empty());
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
