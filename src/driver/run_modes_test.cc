#include "driver/run_modes.h"

#include <gtest/gtest.h>

#include "platform/fake/fake_platform.h"

namespace lw {
namespace {

class RunModesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fake_.files.AddFolder("C:\\jobs");
    fake_.files.AddFile("C:\\jobs\\a.ini");
    fake_.files.AddFile("D:\\jobs\\a.ini");
    fake_.files.AddFile("l:\\x.ini");
  }
  ModeChoice Choose(const std::vector<std::string>& params) {
    return ClassifyCommandLine(ParseCommandLine(params, fake_.files.program_path), fake_.files);
  }
  std::string Classify(const std::vector<std::string>& params) {
    return std::string(Choose(params).mode->name);
  }

  FakePlatform fake_;
};

struct ModeCase {
  std::vector<std::string> params;
  const char* mode;
};

TEST_F(RunModesTest, ClassifiesEveryRunMode) {
  const ModeCase cases[] = {
      {{}, "invalid command line"},
      {{"/?", "C:\\jobs\\a.ini"}, "invalid command line"},
      {{"C:\\jobs\\a.ini", "C:\\jobs\\a.ini"}, "invalid command line"},
      {{"/?"}, "help"},
      {{"-?"}, "help"},
      {{"?"}, "help"},
      {{"/l"}, "listing"},
      {{"-L"}, "listing"},
      {{"L"}, "listing"},
      {{"l"}, "listing"},
      {{"/L:anything"}, "listing"},
      {{"/d"}, "demo"},
      {{"-D=x"}, "demo"},
      {{"d"}, "demo"},
      {{"D"}, "demo"},
      {{"C:\\jobs\\a.ini"}, "job run"},
      {{"C:\\jobs"}, "job file is a folder"},  // exists, but no job file
      {{"C:\\jobs\\b.ini"}, "job file not found"},
      // Drive letters D and L are paths, not switches.
      {{"D:\\jobs\\a.ini"}, "job run"},
      {{"l:\\x.ini"}, "job run"},
      {{"D:\\jobs\\missing.ini"}, "job file not found"},
      {{"L:"}, "job file not found"},
      {{"?:x"}, "job file not found"},
      // Longer switch names are no switches of this program.
      {{"/Demo"}, "job file not found"},
      {{"/??"}, "job file not found"},
      // A bare prefix has an empty switch name and never faults.
      {{"/"}, "job file not found"},
      {{"-"}, "job file not found"},
      // The help and version forms of other programs.
      {{"--help"}, "help"},
      {{"-h"}, "help"},
      {{"/h"}, "help"},
      {{"-H:x"}, "help"},
      {{"--version"}, "version"},
      {{"h"}, "job file not found"},  // bare, it is a file name
      {{"--HELP"}, "job file not found"},
      {{"--Version"}, "job file not found"},
      {{"-version"}, "job file not found"},
      {{"/help"}, "job file not found"},
      // The check and the export: the switch, written plain, then its path.
      {{"/C", "C:\\jobs\\a.ini"}, "check"},
      {{"-whatif", "C:\\jobs"}, "job file is a folder"},
      {{"/C"}, "check without its job file"},
      {{"-WhatIf"}, "check without its job file"},
      {{"/c:x"}, "job file not found"},  // a value: no plain switch
      {{"-e"}, "export without its folder"},
      {{"/c", "C:\\jobs\\b.ini"}, "job file not found"},
      {{"-E", "C:\\jobs"}, "export"},
      {{"/e", "C:\\jobs\\a.ini"}, "folder not found"},  // a file is no folder
      {{"/C:x", "C:\\jobs\\a.ini"}, "invalid command line"},
      {{"C", "C:\\jobs\\a.ini"}, "invalid command line"},
      {{"/Ex", "C:\\jobs"}, "invalid command line"},
      {{"/E", "C:\\jobs", "x"}, "invalid command line"},
      {{"C:\\jobs\\a.ini", "/C"}, "invalid command line"},
  };
  for (const ModeCase& c : cases) {
    std::string shown;
    for (const auto& p : c.params) shown += "[" + p + "]";
    EXPECT_EQ(Classify(c.params), c.mode) << shown;
  }
}

TEST_F(RunModesTest, HandsTheModeItsParameterAsTyped) {
  EXPECT_EQ(Choose({"C:\\jobs\\a.ini"}).parameter, "C:\\jobs\\a.ini");
  EXPECT_EQ(Choose({"-WhatIf", "C:\\jobs\\a.ini"}).parameter, "C:\\jobs\\a.ini");
  EXPECT_EQ(Choose({"/E", "C:\\jobs"}).parameter, "C:\\jobs");
  // The screens that report a parameter naming nothing get that parameter.
  EXPECT_EQ(Choose({"nope.ini"}).parameter, "nope.ini");
  EXPECT_EQ(Choose({"/C", "nope.ini"}).parameter, "nope.ini");
  EXPECT_EQ(Choose({"/E", "C:\\nope"}).parameter, "C:\\nope");
  EXPECT_EQ(Choose({"/L:x"}).parameter, "");
}

TEST_F(RunModesTest, ExistenceTestSeesTheParameterAsTyped) {
  fake_.files.AddFile("/Demo");
  EXPECT_EQ(Classify({"/Demo"}), "job run");
}

TEST_F(RunModesTest, JobFilesNamedLikeTheNewerSwitchesStillRun) {
  // The help and version switches came later: a job file of that name, which
  // ran before they existed, still runs. The older switches win as always.
  for (const char* name : {"--help", "-h", "/h", "--version", "/D"}) fake_.files.AddFile(name);
  EXPECT_EQ(Classify({"--help"}), "job run");
  EXPECT_EQ(Classify({"-h"}), "job run");
  EXPECT_EQ(Classify({"/h"}), "job run");
  EXPECT_EQ(Classify({"--version"}), "job run");
  EXPECT_EQ(Classify({"/D"}), "demo");
}

}  // namespace
}  // namespace lw
