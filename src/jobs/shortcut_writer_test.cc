#include "jobs/shortcut_writer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "common/errors.h"
#include "jobs/job_file.h"
#include "platform/fake/fake_platform.h"
#include "platform/path_rules.h"

namespace lw {
namespace {

TEST(CreateShortcutFileTest, HandsEveryFieldToTheSaverAndReturnsItsResult) {
  FakePlatform fake;
  LinkProperties link;
  link.arguments = "/a /b";
  link.show_command = kShowMinNoActive;
  link.working_directory = "C:\\Work";
  link.target = "C:\\x.exe";
  link.description = "desc";
  link.icon_path = "C:\\i.dll";
  link.icon_index = 3;
  link.hotkey = 0x064E;
  EXPECT_EQ(CreateShortcutFile(fake.links, link, "C:\\Links\\x.lnk"), 0);
  fake.links.result = static_cast<int32_t>(0x80070003);
  EXPECT_EQ(CreateShortcutFile(fake.links, LinkProperties{}, "C:\\Missing\\y.lnk"),
            static_cast<int32_t>(0x80070003));
  ASSERT_EQ(fake.links.saved.size(), 2u);
  const LinkProperties& p = fake.links.saved[0].props;
  EXPECT_EQ(fake.links.saved[0].path, "C:\\Links\\x.lnk");
  EXPECT_EQ(p.arguments, "/a /b");
  EXPECT_EQ(p.show_command, kShowMinNoActive);
  EXPECT_EQ(p.working_directory, "C:\\Work");
  EXPECT_EQ(p.target, "C:\\x.exe");
  EXPECT_EQ(p.description, "desc");
  EXPECT_EQ(p.hotkey, 0x064E);
  EXPECT_EQ(p.icon_path, "C:\\i.dll");
  EXPECT_EQ(p.icon_index, 3);
}

class MakeFolderPathTest : public ::testing::Test {
 protected:
  FakePlatform fake;
};

TEST_F(MakeFolderPathTest, MissingLevelsAreMadeOutermostFirst) {
  EXPECT_TRUE(MakeFolderPath(fake.files, "C:\\A\\B\\"));
  EXPECT_EQ(fake.files.made_folders, (std::vector<std::string>{"C:\\A", "C:\\A\\B"}));
  // Already there: nothing more is made.
  EXPECT_TRUE(MakeFolderPath(fake.files, "C:\\A\\B"));
  EXPECT_TRUE(MakeFolderPath(fake.files, "C:\\A\\"));
  EXPECT_EQ(fake.files.made_folders.size(), 2u);
  // A doubled trailing separator still makes the folder.
  EXPECT_TRUE(MakeFolderPath(fake.files, "C:\\E\\\\"));
  EXPECT_EQ(fake.files.made_folders.back(), "C:\\E");
  fake.files.made_folders.pop_back();
  // Only the missing levels below an existing one.
  EXPECT_TRUE(MakeFolderPath(fake.files, "C:\\A\\B\\C\\D"));
  EXPECT_EQ(fake.files.made_folders,
            (std::vector<std::string>{"C:\\A", "C:\\A\\B", "C:\\A\\B\\C", "C:\\A\\B\\C\\D"}));
}

TEST_F(MakeFolderPathTest, RootsAreNeverMade) {
  for (const char* root : {"C:", "C:\\", "\\\\server\\share", "\\\\server\\share\\", "/", "\\"}) {
    EXPECT_TRUE(MakeFolderPath(fake.files, root)) << root;
  }
  EXPECT_TRUE(fake.files.made_folders.empty());
  // A share's folders are made below the share.
  fake.files.AddFolder("\\\\server\\share");
  EXPECT_TRUE(MakeFolderPath(fake.files, "\\\\server\\share\\new\\"));
  EXPECT_EQ(fake.files.made_folders, (std::vector<std::string>{"\\\\server\\share\\new"}));
}

TEST_F(MakeFolderPathTest, RelativePathsAndShortNames) {
  EXPECT_TRUE(MakeFolderPath(fake.files, "sub\\deeper\\"));
  EXPECT_TRUE(MakeFolderPath(fake.files, "ab\\"));
  EXPECT_TRUE(MakeFolderPath(fake.files, "x"));
  EXPECT_TRUE(MakeFolderPath(fake.files, "C:\\ab\\c\\"));
  EXPECT_EQ(fake.files.made_folders,
            (std::vector<std::string>{"sub", "sub\\deeper", "ab", "x", "C:\\ab", "C:\\ab\\c"}));
}

TEST_F(MakeFolderPathTest, ForwardSlashesSeparateWhereThePlatformSaysSo) {
  if (std::strchr(FolderPartSeparators(), '/') == nullptr) GTEST_SKIP() << "\"/\" is no separator here";
  EXPECT_TRUE(MakeFolderPath(fake.files, "C:/p/q/"));
  ASSERT_EQ(fake.files.made_folders.size(), 2u);
  EXPECT_EQ(fake.files.made_folders[0], "C:/p");
}

TEST_F(MakeFolderPathTest, FailureStopsAndKeepsWhatWasMade) {
  fake.files.read_only.insert("C:\\A\\B");
  EXPECT_FALSE(MakeFolderPath(fake.files, "C:\\A\\B\\C\\"));
  EXPECT_EQ(fake.files.made_folders, (std::vector<std::string>{"C:\\A"}));
  // A file in the way of a folder.
  fake.files.AddFile("C:\\F");
  EXPECT_FALSE(MakeFolderPath(fake.files, "C:\\F\\G"));
}

TEST_F(MakeFolderPathTest, EmptyPathRaises) {
  try {
    MakeFolderPath(fake.files, "");
    FAIL() << "no error";
  } catch (const EFolderError& e) {
    EXPECT_STREQ(e.what(), "Unable to create directory");
  }
}

}  // namespace
}  // namespace lw

namespace lw {
namespace {

// The real file system: every missing level is made, with either separator
// style that the platform takes.
TEST(MakeFolderPathOnDiskTest, MakesNestedFolders) {
  namespace fs = std::filesystem;
  const fs::path base = fs::temp_directory_path() / "lw_make_folder_test";
  fs::remove_all(base);
  const std::string root = base.string();
  FileSystem& files = *SystemPlatform().files;
  EXPECT_TRUE(MakeFolderPath(files, root + "\\a\\bb\\c\\"));
  EXPECT_TRUE(fs::is_directory(base / "a" / "bb" / "c"));
  EXPECT_TRUE(MakeFolderPath(files, root + "\\a\\bb\\c"));
  // A file in the way.
  { std::ofstream(base / "f") << "x"; }
  EXPECT_FALSE(MakeFolderPath(files, root + "\\f\\g\\"));
  EXPECT_FALSE(fs::exists(base / "f" / "g"));
  fs::remove_all(base);
}

}  // namespace
}  // namespace lw
