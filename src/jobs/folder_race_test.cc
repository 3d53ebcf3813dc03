// Folder creation when other processes make the same folders at the same
// time (several runs of a login script writing into one tree).
#include <gtest/gtest.h>

#include <string>

#include "jobs/shortcut_writer.h"
#include "platform/fake/fake_platform.h"

namespace lw {
namespace {

// Another process makes every folder just before this one asks to.
class RacingFileSystem : public FakeFileSystem {
 public:
  bool MakeFolder(const std::string& path) override {
    AddFolder(path);
    ++lost_races;
    return false;
  }
  int lost_races = 0;
};

TEST(FolderRaceTest, AFolderMadeByAnotherProcessMeanwhileCounts) {
  FakePlatform fake;
  RacingFileSystem racing;
  racing.AddFolder("C:\\Work");
  fake.platform.files = &racing;
  EXPECT_TRUE(MakeFolderPath(racing, "C:\\Work\\tree\\f1\\deeper\\"));
  EXPECT_EQ(racing.lost_races, 3);
}

TEST(FolderRaceTest, AFolderThatCannotBeMadeStillFails) {
  FakePlatform fake;
  fake.files.AddFolder("C:\\Work");
  fake.files.AddFile("C:\\Work\\blocker");
  EXPECT_FALSE(MakeFolderPath(fake.files, "C:\\Work\\blocker\\sub\\"));
  EXPECT_FALSE(fake.files.FolderExists("C:\\Work\\blocker\\sub"));
}

}  // namespace
}  // namespace lw
