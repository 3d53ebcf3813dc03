#include "platform/posix/ini_cache.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <tuple>
#include <utility>

#include "platform/profile.h"
#include "platform/system_parts.h"

namespace lw {
namespace {

// Counts the bytes this process reads from files from its making on, as the
// kernel counts them (/proc/self/io): a cache that reads a file again shows
// as its size once more.
class ReadMeter {
 public:
  ReadMeter() { std::tie(start_, start_len_) = Sample(); }

  // The bytes read since the meter was made, its own reading of the count
  // left out.
  int64_t Bytes() const { return Sample().first - start_ - start_len_; }

 private:
  // The count ("rchar"), which holds every read before this one, and how
  // many bytes this reading of it took.
  static std::pair<int64_t, int64_t> Sample() {
    char buf[1024];
    const int fd = open("/proc/self/io", O_RDONLY | O_CLOEXEC);
    EXPECT_GE(fd, 0);
    const ssize_t n = fd < 0 ? -1 : read(fd, buf, sizeof buf - 1);
    if (fd >= 0) close(fd);
    EXPECT_GT(n, 0);
    if (n <= 0) return {0, 0};
    buf[n] = '\0';
    const char* rchar = std::strstr(buf, "rchar: ");
    EXPECT_NE(rchar, nullptr);
    return {rchar ? std::atoll(rchar + 7) : 0, n};
  }

  int64_t start_ = 0;
  int64_t start_len_ = 0;
};

class IniCacheTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/lw-ini-cache-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
    path_ = dir_ + "/job.ini";
  }
  void TearDown() override {
    std::string cmd = "rm -rf '" + dir_ + "'";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
  }

  // Writes `text` in place (same inode), as an editor saving over it does.
  void Write(const std::string& path, const std::string& text) {
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(write(fd, text.data(), text.size()), static_cast<ssize_t>(text.size()));
    close(fd);
  }

  // Sets the file's modification time `seconds_ago` into the past.
  void Age(const std::string& path, int seconds_ago) {
    struct timespec times[2];
    clock_gettime(CLOCK_REALTIME, &times[0]);
    times[0].tv_sec -= seconds_ago;
    times[1] = times[0];
    ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
  }

  std::string dir_;
  std::string path_;
  IniCache cache_;
};

TEST_F(IniCacheTest, ParsesOnceForManyLookups) {
  // A fresh file is re-read to be sure, but parsed once: while the first
  // parse is held, another one could not take its place unseen.
  Write(path_, "[Config]\r\nKeepLog=1\r\n[Shortcut1]\r\nTargetFile=a\r\n");
  const std::shared_ptr<const IniFile> parse = cache_.Snapshot(path_);
  ASSERT_NE(parse, nullptr);
  for (int i = 0; i < 1000; ++i) {
    ASSERT_EQ(cache_.Lookup(path_, "Config", "KeepLog"), "1");
    ASSERT_EQ(cache_.Lookup(path_, "Shortcut1", "TargetFile"), "a");
  }
  EXPECT_EQ(cache_.Snapshot(path_), parse);
  // A touch alone changes no bytes: nothing is parsed again.
  Age(path_, 100);
  EXPECT_EQ(cache_.Lookup(path_, "Config", "KeepLog"), "1");
  EXPECT_EQ(cache_.Snapshot(path_), parse);
}

TEST_F(IniCacheTest, SettledFileIsNotReadAgain) {
  const std::string text = "[S]\nk=v\n" + std::string(4000, ';') + "\n";
  Write(path_, text);
  IniCache settled(0);
  const ReadMeter meter;
  for (int i = 0; i < 100; ++i) ASSERT_EQ(settled.Lookup(path_, "S", "k"), "v");
  EXPECT_EQ(meter.Bytes(), static_cast<int64_t>(text.size()));  // read once
  // Its next write changes the time stamps or the size, and is seen.
  Write(path_, "[S]\nk=changed\n");
  EXPECT_EQ(settled.Lookup(path_, "S", "k"), "changed");
}

TEST_F(IniCacheTest, SeesASameSizeRewrite) {
  // Same size, new content and modification time, even for a cache that
  // trusts the time stamps at once.
  IniCache settled(0);
  Write(path_, "[S]\nk=old\n");
  Age(path_, 100);
  EXPECT_EQ(settled.Lookup(path_, "S", "k"), "old");
  const std::shared_ptr<const IniFile> old_parse = settled.Snapshot(path_);
  Write(path_, "[S]\nk=new\n");
  EXPECT_EQ(settled.Lookup(path_, "S", "k"), "new");
  const std::shared_ptr<const IniFile> new_parse = settled.Snapshot(path_);
  EXPECT_NE(new_parse, old_parse);
  EXPECT_EQ(settled.Snapshot(path_), new_parse);  // and parsed once more only
}

TEST_F(IniCacheTest, SeesARewriteWhoseModificationTimeWasPutBack) {
  // Same size, and the modification time restored afterwards (as a copy that
  // keeps time stamps does): the change time still tells.
  Write(path_, "[S]\nk=old\n");
  Age(path_, 100);
  struct stat before;
  ASSERT_EQ(stat(path_.c_str(), &before), 0);
  EXPECT_EQ(cache_.Lookup(path_, "S", "k"), "old");
  Write(path_, "[S]\nk=new\n");
  struct timespec times[2] = {before.st_atim, before.st_mtim};
  ASSERT_EQ(utimensat(AT_FDCWD, path_.c_str(), times, 0), 0);
  EXPECT_EQ(cache_.Lookup(path_, "S", "k"), "new");
}

TEST_F(IniCacheTest, SeesRewritesWithinOneTimeStampTick) {
  // Fresh files are compared byte for byte, so rewrites faster than the
  // file system's time stamps are seen as well.
  for (int i = 0; i < 50; ++i) {
    std::string value = std::to_string(100 + i);
    Write(path_, "[S]\nk=" + value + "\n");
    ASSERT_EQ(cache_.Lookup(path_, "S", "k"), value);
  }
}

TEST_F(IniCacheTest, SeesAReplacedFile) {
  Write(path_, "[S]\nk=old\n");
  EXPECT_EQ(cache_.Lookup(path_, "S", "k"), "old");
  std::string other = dir_ + "/other.ini";
  Write(other, "[S]\nk=replaced\n");
  ASSERT_EQ(rename(other.c_str(), path_.c_str()), 0);
  EXPECT_EQ(cache_.Lookup(path_, "S", "k"), "replaced");
}

TEST_F(IniCacheTest, MissingRemovedAndOddPathsGiveEmpty) {
  Write(path_, "[S]\nk=v\n");
  EXPECT_EQ(cache_.Lookup(path_, "S", "k"), "v");
  ASSERT_EQ(unlink(path_.c_str()), 0);
  EXPECT_EQ(cache_.Lookup(path_, "S", "k"), "");
  EXPECT_EQ(cache_.Lookup("", "S", "k"), "");
  EXPECT_EQ(cache_.Lookup(dir_, "S", "k"), "");  // a folder
  std::string fifo = dir_ + "/fifo";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
  EXPECT_EQ(cache_.Lookup(fifo, "S", "k"), "");  // must not block
}

TEST_F(IniCacheTest, SwitchesBetweenFiles) {
  std::string other = dir_ + "/other.ini";
  Write(path_, "[S]\nk=one\n");
  Write(other, "[S]\nk=two\n");
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(cache_.Lookup(path_, "S", "k"), "one");
    EXPECT_EQ(cache_.Lookup(other, "S", "k"), "two");
  }
}

TEST_F(IniCacheTest, ProfileTakesBackslashPaths) {
  Write(path_, "[S]\nk=v\n");
  std::unique_ptr<Profile> profile(NewSystemProfile());
  std::string windows_style = path_;
  for (char& c : windows_style) {
    if (c == '/') c = '\\';
  }
  EXPECT_EQ(profile->ReadString(windows_style, " s ", "K"), "v");
}

TEST_F(IniCacheTest, SectionReaderKeepsTheStateItFound) {
  // A section is answered from the file as one ReadSection found it; a
  // change after that is seen by the next ReadSection, not half-way.
  std::unique_ptr<Profile> profile(NewSystemProfile());
  Write(path_, "[S]\nk=old\nj=1\n");
  std::unique_ptr<ProfileSection> before = profile->ReadSection(path_, "s");
  EXPECT_EQ(before->ReadString("K"), "old");
  std::string other = dir_ + "/other.ini";
  Write(other, "[S]\nk=new\nadded=2\n");
  ASSERT_EQ(rename(other.c_str(), path_.c_str()), 0);
  std::unique_ptr<ProfileSection> after = profile->ReadSection(path_, "S");
  EXPECT_EQ(before->ReadString("k"), "old");
  EXPECT_EQ(before->ReadString("j"), "1");
  EXPECT_EQ(before->KeyNames(), (std::vector<std::string>{"k", "j"}));
  EXPECT_EQ(after->ReadString("k"), "new");
  EXPECT_EQ(after->KeyNames(), (std::vector<std::string>{"k", "added"}));
  // Rewritten in place within the time stamps' tick, and then removed.
  Write(path_, "[S]\nk=in place\n");
  EXPECT_EQ(profile->ReadSection(path_, "S")->ReadString("k"), "in place");
  EXPECT_EQ(after->ReadString("k"), "new");
  ASSERT_EQ(unlink(path_.c_str()), 0);
  std::unique_ptr<ProfileSection> gone = profile->ReadSection(path_, "S");
  EXPECT_EQ(gone->ReadString("k"), "");
  EXPECT_TRUE(gone->KeyNames().empty());
  EXPECT_EQ(after->ReadString("k"), "new");
}

TEST_F(IniCacheTest, LargeJobIsReadOnce) {
  // 100,000 sections of 13 keys: the job run's lookups must not read or scan
  // the file again and again.
  std::string text;
  const char* keys[] = {"TargetFile", "Arguments", "WorkingDirectory", "IconFile",
                        "IconIndex", "ShowWindow", "HotKey_Ctrl", "HotKey_Alt",
                        "HotKey_Shift", "ForceDir", "HotKey_Char", "Description",
                        "ShortcutFile"};
  for (int n = 1; n <= 100000; ++n) {
    text += "[Shortcut" + std::to_string(n) + "]\r\n";
    for (const char* k : keys) text += std::string(k) + "=" + std::to_string(n) + "\r\n";
  }
  Write(path_, text);
  IniCache settled(0);  // the file counts as settled at once
  const ReadMeter meter;
  const std::shared_ptr<const IniFile> parse = settled.Snapshot(path_);
  for (int n = 1; n <= 100000; n += 7) {
    std::string section = "SHORTCUT" + std::to_string(n);
    for (const char* k : keys) ASSERT_EQ(settled.Lookup(path_, section, k), std::to_string(n));
  }
  EXPECT_EQ(meter.Bytes(), static_cast<int64_t>(text.size()));
  EXPECT_EQ(settled.Snapshot(path_), parse);
}

}  // namespace
}  // namespace lw
