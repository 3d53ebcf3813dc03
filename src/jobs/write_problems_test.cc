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

// The entry itself decides, whatever its name or content says: a link named
// .lnk leading to a shell link, a device, a short name, a file of two names.
TEST(WriteProblemsTest, OnlyARegularFileOfItsOwnNameAloneIsReplaced) {
  using Kind = FileSystem::EntryFacts::Kind;
  FakePlatform fake;
  LinkProperties link;
  link.target = "C:\\Apps\\app.exe";
  fake.files.AddFolder("C:\\Links");
  const struct {
    const char* name;
    FileSystem::EntryFacts facts;
    const char* refusal;
  } cases[] = {
      {"sym.lnk", {Kind::kLink, 1, ""}, "a symbolic link or junction, not a shortcut file"},
      {"null", {Kind::kDevice, 1, ""}, "a device, not a shortcut"},
      {"pipe.lnk", {Kind::kFifo, 1, ""}, "a FIFO, not a shortcut"},
      {"sock.lnk", {Kind::kSocket, 1, ""}, "a socket, not a shortcut"},
      {"odd.lnk", {Kind::kOther, 1, ""}, "not a regular file"},
      {"BUDG~1HH.LNK", {Kind::kFile, 1, "budget.lnkdata"}, "another name of budget.lnkdata"},
      {"twice.lnk", {Kind::kFile, 2, ""}, "a hard link (the file has 2 names)"},
      {"own.lnk", {Kind::kFile, 1, ""}, ""},
  };
  for (const auto& c : cases) {
    const std::string path = std::string("C:\\Links\\") + c.name;
    // Each holds a real shell link, so that only the entry's kind can refuse it.
    fake.files.AddFile(path, lnk::EncodeShellLink(link));
    fake.files.planted_entries[path] = c.facts;
    EXPECT_EQ(OverwriteRefusal(fake.files, path), c.refusal) << c.name;
    EXPECT_EQ(EntryRefusal(fake.files, path), c.refusal) << c.name;
  }
  // A file that cannot be read is replaced only when its name says shortcut.
  fake.files.planted_entries["C:\\Links\\secret.txt"] = {Kind::kFile, 1, ""};
  fake.files.planted_entries["C:\\Links\\secret.lnk"] = {Kind::kFile, 1, ""};
  EXPECT_EQ(OverwriteRefusal(fake.files, "C:\\Links\\secret.txt"),
            "a file that cannot be read and is not named .lnk or .url");
  EXPECT_EQ(OverwriteRefusal(fake.files, "C:\\Links\\secret.lnk"), "");
}

TEST(WriteProblemsTest, ReservedDeviceNamesAreRefusedWhateverTheirExtension) {
  const struct {
    const char* path;
    const char* device;  // empty: a name a file can have
  } cases[] = {
      {"C:\\Links\\NUL", "NUL"},       {"C:\\Links\\nul.lnk", "NUL"},
      {"C:\\Links\\Con.url", "CON"},   {"/home/u/prn.x.lnk", "PRN"},
      {"aux.lnk", "AUX"},                {"C:\\Links\\COM1.lnk", "COM1"},
      {"C:\\Links\\lpt9.lnk", "LPT9"}, {"C:\\Links\\NUL .lnk", "NUL"},
      {"C:\\Links\\CONIN$", "CONIN$"}, {"C:\\Links\\conout$.lnk", "CONOUT$"},
      {"C:\\Links\\COM0.lnk", ""},     {"C:\\Links\\COM10.lnk", ""},
      {"C:\\Links\\NULL.lnk", ""},     {"C:\\Links\\console.lnk", ""},
      {"C:\\NUL\\App.lnk", ""},        {"C:\\Links\\my nul.lnk", ""},
  };
  for (const auto& c : cases) {
    const std::string expected =
        *c.device == '\0' ? std::string()
                           : std::string("ShortcutFile=") + c.path + " names the device " + c.device +
                                 ", which Windows reserves: no file can have that name";
    EXPECT_EQ(ReservedNameProblem(c.path), expected) << c.path;
  }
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
