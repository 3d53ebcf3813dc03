#include <dirent.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "lnk/internet_shortcut.h"
#include "lnk/shell_link_encoder.h"
#include "lnk/shell_object.h"
#include "platform/link_saver.h"
#include "platform/system_parts.h"

namespace lw {
namespace {

constexpr int32_t Hr(uint32_t v) { return static_cast<int32_t>(v); }

class PosixLinkSaverTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/lw-saver-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
    props_.target = "C:\\Program Files\\App\\app.exe";
    props_.description = "App";
  }
  void TearDown() override { (void)std::system(("chmod -R u+w '" + dir_ + "'; rm -rf '" + dir_ + "'").c_str()); }

  static std::string Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }
  static std::vector<std::string> Entries(const std::string& folder) {
    std::vector<std::string> names;
    if (DIR* d = opendir(folder.c_str())) {
      while (dirent* e = readdir(d)) {
        std::string n = e->d_name;
        if (n != "." && n != "..") names.push_back(n);
      }
      closedir(d);
    }
    return names;
  }

  std::unique_ptr<LinkSaver> saver_{NewSystemLinkSaver()};
  std::string dir_;
  LinkProperties props_;
};

TEST_F(PosixLinkSaverTest, WritesTheEncodedLinkAndTakesBackslashesAsSeparators) {
  ASSERT_EQ(mkdir((dir_ + "/sub").c_str(), 0777), 0);
  EXPECT_EQ(saver_->Save(props_, dir_ + "\\sub\\App.lnk"), 0);
  EXPECT_EQ(Read(dir_ + "/sub/App.lnk"), lnk::EncodeShellLink(props_));
  EXPECT_EQ(Entries(dir_ + "/sub"), std::vector<std::string>{"App.lnk"});  // no temporary file left
}

// The encoder writes the root item of the objects in its table only; any
// other class, and a malformed name, is refused before anything is written.
TEST_F(PosixLinkSaverTest, ShellObjectsOfItsTableOnly) {
  const std::string path = dir_ + "/Object.lnk";
  props_.target = "::{20D04FE0-3AEA-1069-A2D8-08002B30309D}";
  EXPECT_TRUE(saver_->CanLinkShellObject(lnk::ParseShellObjectName(props_.target).clsid));
  EXPECT_EQ(saver_->Save(props_, path), 0);
  EXPECT_EQ(Read(path), lnk::EncodeShellLink(props_));
  for (const char* refused : {"::{21EC2020-3AEA-1069-A2DD-08002B30309D}", "shell:::{nope}"}) {
    props_.target = refused;
    EXPECT_EQ(saver_->Save(props_, dir_ + "/Other.lnk"), Hr(0x80070057)) << refused;
  }
  EXPECT_FALSE(saver_->CanLinkShellObject(lnk::ParseShellObjectName("::{21EC2020-3AEA-1069-A2DD-08002B30309D}").clsid));
  EXPECT_EQ(Entries(dir_), std::vector<std::string>{"Object.lnk"});
}

TEST_F(PosixLinkSaverTest, ReplacesAnExistingLinkWhole) {
  std::string path = dir_ + "/App.lnk";
  std::ofstream(path, std::ios::binary) << std::string(10000, 'x');
  EXPECT_EQ(saver_->Save(props_, path), 0);
  EXPECT_EQ(Read(path), lnk::EncodeShellLink(props_));
}

TEST_F(PosixLinkSaverTest, FailuresReturnTheShellsCodesAndWriteNothing) {
  ASSERT_EQ(mkdir((dir_ + "/folder.lnk").c_str(), 0777), 0);
  std::ofstream(dir_ + "/plain") << "x";
  struct Case {
    std::string path;
    int32_t result;
  } cases[] = {
      {dir_ + "/missing/App.lnk", Hr(0x80070003)},
      {dir_ + "/missing/deeper/App.lnk", Hr(0x80070003)},
      {dir_ + "/plain/App.lnk", Hr(0x80070003)},  // a file where a folder should be
      {dir_ + "/folder.lnk", Hr(0x80070005)},     // a folder where the link should be
      {dir_ + "/", Hr(0x80070003)},
      {"", Hr(0x80070003)},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(saver_->Save(props_, c.path), c.result) << c.path;
  }
  std::vector<std::string> left = Entries(dir_);
  std::sort(left.begin(), left.end());
  EXPECT_EQ(left, (std::vector<std::string>{"folder.lnk", "plain"}));
  EXPECT_TRUE(Entries(dir_ + "/folder.lnk").empty());
}

TEST_F(PosixLinkSaverTest, AMissingDriveIsFileNotFound) {
  char old[4096];
  ASSERT_NE(getcwd(old, sizeof old), nullptr);
  ASSERT_EQ(chdir(dir_.c_str()), 0);
  int32_t hr = saver_->Save(props_, "Q:\\App.lnk");
  ASSERT_EQ(chdir(old), 0);
  EXPECT_EQ(hr, Hr(0x80070002));
  EXPECT_TRUE(Entries(dir_).empty());
}

TEST_F(PosixLinkSaverTest, ANetworkPathIsNotFoundEvenWhenAFolderOfItsNameExists) {
  char old[4096];
  ASSERT_NE(getcwd(old, sizeof old), nullptr);
  // "\\server\share" must not land in a local folder "server/share".
  ASSERT_EQ(chdir(dir_.c_str()), 0);
  ASSERT_EQ(mkdir("server", 0777), 0);
  ASSERT_EQ(mkdir("server/share", 0777), 0);
  const int32_t link = saver_->Save(props_, "\\\\server\\share\\App.lnk");
  const int32_t url = saver_->SaveInternetShortcut(props_, "//server/share/App.url");
  ASSERT_EQ(chdir(old), 0);
  EXPECT_EQ(link, Hr(0x80070035));
  EXPECT_EQ(url, Hr(0x80070035));
  EXPECT_EQ(Entries(dir_ + "/server/share").size(), 0u);
}

TEST_F(PosixLinkSaverTest, ReadOnlyFolderOrFileIsAccessDenied) {
  if (geteuid() == 0) GTEST_SKIP() << "root writes into read-only folders";
  std::string ro = dir_ + "/ro";
  ASSERT_EQ(mkdir(ro.c_str(), 0555), 0);
  EXPECT_EQ(saver_->Save(props_, ro + "/App.lnk"), Hr(0x80070005));
  EXPECT_TRUE(Entries(ro).empty());
  std::string file = dir_ + "/App.lnk";
  std::ofstream(file) << "old";
  ASSERT_EQ(chmod(file.c_str(), 0444), 0);
  EXPECT_EQ(saver_->Save(props_, file), Hr(0x80070005));
  EXPECT_EQ(Read(file), "old");
}

// Linux would store these names, but Windows could not open the files; the
// save fails with the shell's ERROR_INVALID_NAME and leaves nothing behind.
// The entry at the name is replaced, never written through, and only a
// plain file: what a link leads to and the other names of a hard link keep
// their bytes; a link's entry, a FIFO and a file without write bits (for
// root too, as Windows refuses a read-only file to an administrator) stay.
TEST_F(PosixLinkSaverTest, ReplacesOnlyAPlainFileAndNeverWritesThroughIt) {
  const std::string doc = dir_ + "/doc.txt";
  std::ofstream(doc) << "a document";
  ASSERT_EQ(symlink(doc.c_str(), (dir_ + "/sym.lnk").c_str()), 0);
  ASSERT_EQ(mkfifo((dir_ + "/pipe.lnk").c_str(), 0644), 0);
  std::ofstream(dir_ + "/ro.lnk") << "read-only";
  ASSERT_EQ(chmod((dir_ + "/ro.lnk").c_str(), 0444), 0);
  for (const char* name : {"sym.lnk", "pipe.lnk", "ro.lnk"}) {
    EXPECT_EQ(saver_->Save(props_, dir_ + "/" + name), Hr(0x80070005)) << name;
  }
  EXPECT_EQ(Read(doc), "a document");
  EXPECT_EQ(Read(dir_ + "/ro.lnk"), "read-only");
  struct stat st;
  ASSERT_EQ(lstat((dir_ + "/sym.lnk").c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));

  std::ofstream(dir_ + "/one.lnk") << "old bytes";
  ASSERT_EQ(link((dir_ + "/one.lnk").c_str(), (dir_ + "/two.lnk").c_str()), 0);
  EXPECT_EQ(saver_->Save(props_, dir_ + "/two.lnk"), 0);
  EXPECT_EQ(Read(dir_ + "/one.lnk"), "old bytes");
  EXPECT_EQ(Read(dir_ + "/two.lnk"), lnk::EncodeShellLink(props_));
  std::vector<std::string> names = Entries(dir_);
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"doc.txt", "one.lnk", "pipe.lnk", "ro.lnk", "sym.lnk", "two.lnk"}));
}

// A replaced link keeps the mode it had, and as root its owner too.
TEST_F(PosixLinkSaverTest, AReplacedLinkKeepsItsOwnerAndMode) {
  const std::string path = dir_ + "/kept.lnk";
  std::ofstream(path) << "old";
  ASSERT_EQ(chmod(path.c_str(), 0640), 0);
  const bool root = geteuid() == 0;
  if (root) {
    ASSERT_EQ(chown(path.c_str(), 4242, 4343), 0);
  }
  ASSERT_EQ(saver_->Save(props_, path), 0);
  struct stat st;
  ASSERT_EQ(stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  if (root) {
    EXPECT_EQ(st.st_uid, 4242u);
    EXPECT_EQ(st.st_gid, 4343u);
  }
  EXPECT_EQ(Read(path), lnk::EncodeShellLink(props_));
}

TEST_F(PosixLinkSaverTest, NamesWindowsCannotHoldAreInvalidAndWriteNothing) {
  for (const char* name : {"a?b.lnk", "a*b.lnk", "a|b.lnk", "a<b.lnk", "a>b.lnk", "a\"b.lnk",
                           "tab\there.lnk", "bell\x07.lnk"}) {
    EXPECT_EQ(saver_->Save(props_, dir_ + "/" + name), Hr(0x8007007B)) << name;
  }
  EXPECT_EQ(saver_->Save(props_, dir_ + "/bad?folder/App.lnk"), Hr(0x8007007B));
  EXPECT_TRUE(Entries(dir_).empty());
  // A colon is a literal character of the name, as Wine's shell saves it.
  EXPECT_EQ(saver_->Save(props_, dir_ + "/12:30 report.lnk"), 0);
  EXPECT_EQ(Entries(dir_), std::vector<std::string>{"12:30 report.lnk"});
}

// The shell's limit is 259 UTF-16 units, whatever the 8-bit length.
TEST_F(PosixLinkSaverTest, PathsLongerThan259UnitsFailWithoutWritingAnything) {
  std::string folder = dir_ + "/" + std::string(200 - dir_.size(), 'd');
  ASSERT_EQ(mkdir(folder.c_str(), 0777), 0);
  auto name_for = [&](size_t units, const std::string& fill) {
    // "/" + name + ".lnk" brings the path to `units`, each `fill` one unit.
    std::string name;
    for (size_t k = 0; k < units - folder.size() - 5; ++k) name += fill;
    return folder + "/" + name + ".lnk";
  };
  std::string at_limit = name_for(259, "\xC3\xA9");  // 259 units, more than 259 bytes
  std::string over = name_for(260, "e");
  EXPECT_EQ(saver_->Save(props_, at_limit), 0);
  EXPECT_EQ(saver_->Save(props_, over), Hr(0x800700CE));
  EXPECT_EQ(Entries(folder).size(), 1u);
  EXPECT_EQ(Read(at_limit), lnk::EncodeShellLink(props_));
}

// A write that fails half-way (here: the file size limit) leaves the old link
// as it was and no temporary file behind.
TEST_F(PosixLinkSaverTest, AFailedWriteKeepsTheOldLinkAndLeavesNoTemporaryFile) {
  std::string path = dir_ + "/App.lnk";
  std::ofstream(path, std::ios::binary) << "old link";
  struct rlimit old_limit;
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old_limit), 0);
  struct rlimit small = old_limit;
  small.rlim_cur = 100;  // the link is several hundred bytes
  void (*old_handler)(int) = signal(SIGXFSZ, SIG_IGN);
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  int32_t hr = saver_->Save(props_, path);
  setrlimit(RLIMIT_FSIZE, &old_limit);
  signal(SIGXFSZ, old_handler);
  EXPECT_NE(hr, 0);
  EXPECT_EQ(Read(path), "old link");
  EXPECT_EQ(Entries(dir_), std::vector<std::string>{"App.lnk"});
}

// A folder or a read-only file at the link's path is refused with the
// shell's answer even where the new link could not have been written anyway.
TEST_F(PosixLinkSaverTest, ARefusalOutranksAFailedWrite) {
  ASSERT_EQ(mkdir((dir_ + "/folder.lnk").c_str(), 0777), 0);
  std::string file = dir_ + "/App.lnk";
  std::ofstream(file) << "old";
  ASSERT_EQ(chmod(file.c_str(), 0444), 0);
  struct rlimit old_limit;
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old_limit), 0);
  struct rlimit small = old_limit;
  small.rlim_cur = 100;
  void (*old_handler)(int) = signal(SIGXFSZ, SIG_IGN);
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  const int32_t folder = saver_->Save(props_, dir_ + "/folder.lnk");
  const int32_t read_only = saver_->Save(props_, file);
  setrlimit(RLIMIT_FSIZE, &old_limit);
  signal(SIGXFSZ, old_handler);
  EXPECT_EQ(folder, Hr(0x80070005));
  if (geteuid() != 0) {
    EXPECT_EQ(read_only, Hr(0x80070005));  // root may write it
  }
  EXPECT_EQ(Read(file), "old");
  std::vector<std::string> left = Entries(dir_);
  std::sort(left.begin(), left.end());
  EXPECT_EQ(left, (std::vector<std::string>{"App.lnk", "folder.lnk"}));
}

// An internet shortcut goes the same way as a link: the encoder's text,
// written whole over what was there, the same codes for the same failures.
TEST_F(PosixLinkSaverTest, InternetShortcutIsTheEncodersTextWrittenWhole) {
  LinkProperties url;
  url.target = "https://intranet.example/b\xC3\xBC" "cher";
  url.icon_path = "C:\\Windows\\System32\\shell32.dll";
  url.icon_index = 13;
  std::string path = dir_ + "/Intranet.url";
  std::ofstream(path, std::ios::binary) << std::string(10000, 'x');
  EXPECT_EQ(saver_->SaveInternetShortcut(url, path), 0);
  EXPECT_EQ(Read(path), lnk::EncodeInternetShortcut(url));
  EXPECT_EQ(saver_->SaveInternetShortcut(url, dir_ + "/missing/x.url"), Hr(0x80070003));
  EXPECT_EQ(saver_->SaveInternetShortcut(url, dir_ + "/a?b.url"), Hr(0x8007007B));
  EXPECT_EQ(Entries(dir_), std::vector<std::string>{"Intranet.url"});
}

}  // namespace
}  // namespace lw
