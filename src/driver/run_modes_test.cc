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
      // The import takes a file or a folder.
      {{"/I", "C:\\jobs\\a.ini"}, "import"},
      {{"-i", "C:\\jobs"}, "import"},
      {{"/I", "C:\\nope.xml"}, "import source not found"},
      {{"/i"}, "import without its file"},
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

struct JsonCase {
  std::vector<std::string> params;
  const char* mode;
  const char* json;                // the report's mode; "" without one
  std::vector<std::string> rest;   // the command line the row was chosen from
};

TEST_F(RunModesTest, TakesTheJsonSwitchOutAndRefusesItWhereThereIsNoReport) {
  const JsonCase cases[] = {
      {{"--json", "C:\\jobs\\a.ini"}, "job run", "run", {"C:\\jobs\\a.ini"}},
      {{"C:\\jobs\\a.ini", "/JSON"}, "job run", "run", {"C:\\jobs\\a.ini"}},
      {{"--Json", "/C", "C:\\jobs\\a.ini"}, "check", "check", {"/C", "C:\\jobs\\a.ini"}},
      {{"/c", "-json", "C:\\jobs\\a.ini"}, "check", "check", {"/c", "C:\\jobs\\a.ini"}},
      {{"-WhatIf", "C:\\jobs\\a.ini", "/Json"}, "check", "check", {"-WhatIf", "C:\\jobs\\a.ini"}},
      // The screens a job run or a check leads to report under its name.
      {{"--json", "nope.ini"}, "job file not found", "run", {"nope.ini"}},
      {{"--json", "/C", "nope.ini"}, "job file not found", "check", {"/C", "nope.ini"}},
      {{"--json", "C:\\jobs"}, "job file is a folder", "run", {"C:\\jobs"}},
      {{"/C", "--json"}, "check without its job file", "check", {"/C"}},
      // Modes with nothing to report, and the screens only they lead to.
      {{"--json", "/?"}, "json refused", "", {"/?"}},
      {{"--help", "--json"}, "json refused", "", {"--help"}},
      {{"--version", "/json"}, "json refused", "", {"--version"}},
      {{"--json", "/L"}, "json refused", "", {"/L"}},
      {{"--json", "/D"}, "json refused", "", {"/D"}},
      {{"--json", "/E", "C:\\jobs"}, "json refused", "", {"/E", "C:\\jobs"}},
      {{"--json", "/E", "C:\\nope"}, "json refused", "", {"/E", "C:\\nope"}},
      {{"/E", "--json"}, "json refused", "", {"/E"}},
      // A command line wrong as a whole says so, with or without the switch.
      {{"--json", "C:\\jobs\\a.ini", "C:\\jobs\\a.ini"}, "invalid command line", "",
       {"C:\\jobs\\a.ini", "C:\\jobs\\a.ini"}},
      {{"--json", "--json"}, "invalid command line", "", {}},
      // Only the switch itself is taken out: a value or a longer name is none.
      {{"--json=1", "C:\\jobs\\a.ini"}, "invalid command line", "", {"--json=1", "C:\\jobs\\a.ini"}},
      {{"/jsonx", "C:\\jobs\\a.ini"}, "invalid command line", "", {"/jsonx", "C:\\jobs\\a.ini"}},
      // Alone it is a parameter like any other, as before the switch existed.
      {{"--json"}, "job file not found", "", {"--json"}},
  };
  for (const JsonCase& c : cases) {
    const ModeChoice choice = Choose(c.params);
    const std::string shown = testing::PrintToString(c.params);
    EXPECT_EQ(choice.mode->name, c.mode) << shown;
    EXPECT_EQ(choice.json, c.json) << shown;
    EXPECT_EQ(choice.command_line.typed, c.rest) << shown;
    // Its parsed entries still line up with what is left (entry 0 the program).
    EXPECT_EQ(choice.command_line.parsed.size(), c.rest.empty() ? 0 : c.rest.size() + 1) << shown;
    for (size_t i = 0; i < c.rest.size() && i + 1 < choice.command_line.parsed.size(); ++i) {
      EXPECT_EQ(choice.command_line.parsed[i + 1].switch_name, SwitchName(c.rest[i]).substr(0, kSwitchNameCapacity))
          << shown;
    }
  }
}

TEST_F(RunModesTest, AJobFileNamedLikeTheJsonSwitchStillRunsAlone) {
  fake_.files.AddFile("--json");
  const ModeChoice choice = Choose({"--json"});
  EXPECT_EQ(choice.mode->name, "job run");
  EXPECT_EQ(choice.json, "");
}

}  // namespace
}  // namespace lw
