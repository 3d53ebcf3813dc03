#include "jobs/write_problems.h"

#include <gtest/gtest.h>

#include "lnk/shell_link_encoder.h"
#include "platform/fake/fake_platform.h"

namespace lw {
namespace {

// What stands at a link's path decides whether a write may replace it: the
// name or the header must say shortcut; a folder never.
TEST(WriteProblemsTest, OnlyShortcutsAreWrittenOver) {
  FakePlatform fake;
  LinkProperties link;
  link.target = "C:\\Apps\\app.exe";
  fake.files.AddFolder("C:\\Links");
  fake.files.AddFile("C:\\Links\\tool.exe", "MZ a program");
  fake.files.AddFile("C:\\Links\\empty.ini", "");
  fake.files.AddFile("C:\\Links\\real.exe", lnk::EncodeShellLink(link));
  fake.files.AddFile("C:\\Links\\notes.LNK", "text under a link's name");
  fake.files.AddFile("C:\\Links\\page.url", "text under an internet shortcut's name");
  fake.files.AddFolder("C:\\Links\\dir.lnk");
  const struct {
    const char* path;
    const char* refusal;
  } cases[] = {
      {"C:\\Links\\new.exe", ""},          // nothing there
      {"C:\\Links\\real.exe", ""},         // a shell link by its header
      {"C:\\Links\\notes.LNK", ""},        // the name says so: replaced even unreadable
      {"C:\\Links\\page.url", ""},
      {"C:\\Links\\tool.exe", "not a shortcut"},
      {"C:\\Links\\empty.ini", "not a shortcut"},
      {"C:\\Links\\dir.lnk", "a folder, not a shortcut"},
  };
  for (const auto& c : cases) EXPECT_EQ(OverwriteRefusal(fake.files, c.path), c.refusal) << c.path;
  EXPECT_EQ(RefusedWriteReason("C:\\Links\\tool.exe", "not a shortcut"),
            "C:\\Links\\tool.exe is not a shortcut; it was left untouched");
}

TEST(WriteProblemsTest, AMissingFolderIsExplainedByItsFirstLevelThatIsNoFolder) {
  FakePlatform fake;
  fake.files.AddFolder("C:\\Links");
  fake.files.AddFile("C:\\Links\\plain", "a file");
  const struct {
    const char* folder;
    const char* why;
  } cases[] = {
      {"C:\\Links\\", ""},
      {"C:\\Links", ""},
      {"C:\\Links\\plain\\sub\\", "C:\\Links\\plain is a file"},
      {"C:\\Links\\plain\\", "C:\\Links\\plain is a file"},
      {"C:\\Links\\Locked\\deeper\\", "the system refused to make C:\\Links\\Locked"},
      {"C:\\New\\", "the system refused to make C:\\New"},  // the drive is never in question
      {"\\\\server\\share\\Links\\", "the system refused to make \\\\server\\share\\Links"},
      {"sub\\", "the system refused to make sub"},
  };
  for (const auto& c : cases) EXPECT_EQ(WhyFolderIsMissing(fake.files, c.folder), c.why) << c.folder;
}

}  // namespace
}  // namespace lw
