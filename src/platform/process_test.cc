#include "platform/process.h"

#include <gtest/gtest.h>

namespace lw {
namespace {

struct SplitCase {
  const char* line;
  std::vector<std::string> words;
};

TEST(SplitCommandLineTest, FollowsTheQuotingRules) {
  const SplitCase cases[] = {
      {"LWBUILD.EXE job.ini", {"LWBUILD.EXE", "job.ini"}},
      {"\"C:\\Program Files\\LWBUILD.EXE\" /?", {"C:\\Program Files\\LWBUILD.EXE", "/?"}},
      // Quotes keep blanks together and are dropped, also in mid-word.
      {"x \"C:\\My Jobs\\a.ini\"", {"x", "C:\\My Jobs\\a.ini"}},
      {"x C:\\\"My Jobs\"\\a.ini", {"x", "C:\\My Jobs\\a.ini"}},
      // Tabs and other control characters separate like blanks.
      {"x\ta\x01" "b\r\nc", {"x", "a", "b", "c"}},
      // An empty pair before a word is skipped like a blank.
      {"x \"\" job.ini", {"x", "job.ini"}},
      {"x \"\"\"\" \"\"job.ini", {"x", "job.ini"}},
      // An unterminated quote runs to the end.
      {"x \"a b", {"x", "a b"}},
      // A lone quote at the end gives an empty word, which ends the list.
      {"x a \"", {"x", "a"}},
      {"   ", {}},
      {"", {}},
      // Backslashes are plain characters (no C runtime escaping).
      {"x a\\\"b c\"", {"x", "a\\b c"}},
  };
  for (const SplitCase& c : cases) {
    EXPECT_EQ(SplitCommandLine(c.line), c.words) << "line: " << c.line;
  }
}

}  // namespace
}  // namespace lw

namespace lw {
namespace {

TEST(ProgramNamesTest, WindowsKeepsItsNamesWhateverTheFileIsCalled) {
  const ProgramNames names = WindowsProgramNames("C:\\Tools\\lw2.exe");
  EXPECT_EQ(names.command, "LWBUILD");
  EXPECT_EQ(names.program, "LWBUILD.EXE");
  EXPECT_EQ(names.module, "lw2.exe");  // the crash report names the real file
  EXPECT_EQ(WindowsProgramNames("LWBUILD.EXE").module, "LWBUILD.EXE");
  EXPECT_EQ(WindowsProgramNames("Z:lw.exe").module, "lw.exe");
}

struct PosixNameCase {
  const char* invoked;
  const char* program_path;
  const char* name;
};

TEST(ProgramNamesTest, PosixNamesTheProgramAsItWasStarted) {
  const PosixNameCase cases[] = {
      {"lwbuild", "/usr/bin/lwbuild", "lwbuild"},
      {"lw", "/usr/bin/lwbuild", "lw"},  // a link of another name
      {"", "/opt/lw/bin/lwbuild-1", "lwbuild-1"},
      {"", "", "lwbuild"},
  };
  for (const PosixNameCase& c : cases) {
    const ProgramNames names = PosixProgramNames(c.invoked, c.program_path);
    EXPECT_EQ(names.command, c.name) << c.invoked << " " << c.program_path;
    EXPECT_EQ(names.program, c.name) << c.invoked << " " << c.program_path;
    EXPECT_EQ(names.module, c.name) << c.invoked << " " << c.program_path;
  }
}

TEST(ProgramNamesTest, InvokedNameIsTheFileNameOfArgvZero) {
  char full[] = "/usr/local/bin/lwbuild";
  char bare[] = "lw";
  char relative[] = "./build/native/lwbuild";
  char* argv_full[] = {full, nullptr};
  char* argv_bare[] = {bare, nullptr};
  char* argv_relative[] = {relative, nullptr};
  char* argv_none[] = {nullptr};
  EXPECT_EQ(InvokedName(1, argv_full), "lwbuild");
  EXPECT_EQ(InvokedName(1, argv_bare), "lw");
  EXPECT_EQ(InvokedName(1, argv_relative), "lwbuild");
  EXPECT_EQ(InvokedName(0, argv_none), "");
}

}  // namespace
}  // namespace lw
