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
