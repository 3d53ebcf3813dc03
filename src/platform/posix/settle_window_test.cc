#include "platform/posix/settle_window.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>

#include "platform/file_system.h"
#include "platform/system_parts.h"

namespace lw {
namespace {

constexpr int64_t kWeek = int64_t{7} * 24 * 3600 * 1'000'000'000;

// A folder holding one entry of each kind SettledState may be asked about.
class SettledStateTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/lw-settled-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
    const std::string job = dir_ + "/job.ini";
    const int fd = open(job.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(write(fd, "[Config]\n", 9), 9);
    close(fd);
    ASSERT_EQ(mkdir((dir_ + "/folder").c_str(), 0755), 0);
    ASSERT_EQ(symlink("job.ini", (dir_ + "/link.ini").c_str()), 0);
    ASSERT_EQ(symlink("nothing.ini", (dir_ + "/dangling.ini").c_str()), 0);
    ASSERT_EQ(mkfifo((dir_ + "/fifo").c_str(), 0644), 0);
    ASSERT_EQ(stat(job.c_str(), &job_), 0);
  }
  void TearDown() override {
    const std::string cmd = "rm -rf '" + dir_ + "'";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
  }

  std::string dir_;
  struct stat job_;
};

struct SettledCase {
  const char* name;  // the entry in the folder
  int64_t age_ns;    // the moment asked at, after job.ini's last change
  bool settled;
};

TEST_F(SettledStateTest, ARegularFileOlderThanItsWindowHasItsState) {
  // The window of the folder's file system: 50 ms on a local one, 2.1 s on
  // the others (the table of types below).
  const int64_t window = SettleWindowOfPath(dir_.c_str());
  const bool local = window == kLocalSettleNs;
  const SettledCase cases[] = {
      {"job.ini", 0, false},  // just written
      {"job.ini", window, false},  // a later write might stamp the same time
      {"job.ini", window + 1, true},
      {"job.ini", kLocalSettleNs + 1, local},  // past the local window only
      {"job.ini", kCoarseSettleNs + 1, true},  // past every window
      {"job.ini", kWeek, true},
      {"job.ini", -window, false},  // stamped ahead of the clock, within the window
      {"job.ini", -(kCoarseSettleNs + 1), true},  // the clock set back: a write stamps another time
      {"link.ini", kWeek, true},  // a symbolic link is followed
      {"dangling.ini", kWeek, false},
      {"missing.ini", kWeek, false},
      {"folder", kWeek, false},
      {"fifo", kWeek, false},
  };
  const FileSystem::FileState job = FileStateOf(job_);
  for (const SettledCase& c : cases) {
    const std::optional<FileSystem::FileState> state =
        SettledStateAt(dir_ + "/" + c.name, job.ctime_ns + c.age_ns);
    EXPECT_EQ(state.has_value(), c.settled) << c.name << " at " << c.age_ns;
    if (state) {
      EXPECT_EQ(*state, job) << c.name;
    }
  }
}

TEST_F(SettledStateTest, TheFileSystemHasNoStateForWhatIsNoRegularFile) {
  const std::unique_ptr<FileSystem> files(NewSystemFileSystem());
  for (const char* name : {"folder", "fifo", "missing.ini", "dangling.ini"}) {
    EXPECT_FALSE(files->SettledState(dir_ + "/" + name)) << name;
  }
}

struct WindowCase {
  uint64_t type;  // statfs f_type
  int64_t window;
};

TEST(SettleWindowTest, LocalFileSystemsTickFinerThanTheRest) {
  const WindowCase cases[] = {
      {0xEF53, kLocalSettleNs},       // ext2/3/4
      {0x58465342, kLocalSettleNs},   // XFS
      {0x9123683E, kLocalSettleNs},   // Btrfs
      {0x01021994, kLocalSettleNs},   // tmpfs
      {0x794C7630, kLocalSettleNs},   // overlayfs
      {0x2FC12FC1, kLocalSettleNs},   // ZFS
      {0xF2F52010, kLocalSettleNs},   // F2FS
      {0x4D44, kCoarseSettleNs},      // FAT
      {0x2011BAB0, kCoarseSettleNs},  // exFAT
      {0x6969, kCoarseSettleNs},      // NFS
      {0xFE534D42, kCoarseSettleNs},  // SMB2
      {0x65735546, kCoarseSettleNs},  // FUSE
  };
  for (const WindowCase& c : cases) EXPECT_EQ(SettleWindowOfType(c.type), c.window) << c.type;
  // A file system that cannot be asked gets the longest window.
  EXPECT_EQ(SettleWindowOfPath("/no/such/folder"), kCoarseSettleNs);
}

}  // namespace
}  // namespace lw
