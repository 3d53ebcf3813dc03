#include "platform/path_rules.h"

#include <gtest/gtest.h>

namespace lw {
namespace {

struct FormCase {
  const char* path;
  const char* posix;
};

TEST(PosixPathFormTest, SeparatorsAndEncoding) {
  const FormCase cases[] = {
      {"Desktop\\x.lnk", "Desktop/x.lnk"},
      {"/home/ann/Desktop\\Apps\\x.lnk", "/home/ann/Desktop/Apps/x.lnk"},
      {"C:\\Links\\x.lnk", "C:/Links/x.lnk"},
      {"already/posix.lnk", "already/posix.lnk"},
      {"", ""},
      // A Windows network path stays as written: as "//server/share" it
      // would name a folder of this machine.
      {"\\\\server\\share\\x.lnk", "\\\\server\\share\\x.lnk"},
      {"\\\\?\\C:\\x.lnk", "\\\\?\\C:\\x.lnk"},
      // Windows-1252 text becomes UTF-8 ("\xE9" is e acute, "\x80" the euro sign)...
      {"Caf\xE9\\\x80.lnk", "Caf\xC3\xA9/\xE2\x82\xAC.lnk"},
      {"\\\\srv\\Caf\xE9.lnk", "\\\\srv\\Caf\xC3\xA9.lnk"},
      // ...and UTF-8 text stays UTF-8.
      {"Caf\xC3\xA9\\x.lnk", "Caf\xC3\xA9/x.lnk"},
  };
  for (const FormCase& c : cases) {
    const std::string once = PosixPathForm(c.path);
    EXPECT_EQ(once, c.posix) << c.path;
    EXPECT_EQ(PosixPathForm(once), once) << c.path;  // applying it again changes nothing
  }
}

// Where the demo file and the default log go on POSIX: an installed program
// must never leave them among the system's programs, and a program in a
// folder of one's own keeps them beside it.
TEST(PosixOwnFilesFolderTest, SystemFoldersGiveTheCurrentFolder) {
  struct Case {
    const char* program;
    const char* current;
    const char* folder;
  };
  const Case cases[] = {
      {"/usr/bin/lwbuild", "/home/ann", "/home/ann/"},
      {"/usr/local/bin/lwbuild", "/srv/jobs", "/srv/jobs/"},
      {"/opt/linkwright/lwbuild", "/tmp", "/tmp/"},
      {"/bin/lwbuild", "/", "/"},
      {"/lwbuild", "/home/ann", "/home/ann/"},  // the root folder is the system's too
      {"/home/ann/bin/lwbuild", "/tmp", "/home/ann/bin/"},
      {"/home/ann/src/build/native/lwbuild", "/", "/home/ann/src/build/native/"},
      // Only whole folder names count: /usrlocal and /optional are no system folders.
      {"/usrlocal/lwbuild", "/tmp", "/usrlocal/"},
      {"/optional/lwbuild", "/tmp", "/optional/"},
      // The fakes' Windows paths are never a POSIX system folder.
      {"C:\\Tools\\LWBUILD.EXE", "C:\\Jobs", "C:\\Tools\\"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(PosixOwnFilesFolder(c.program, c.current), c.folder) << c.program;
  }
}

TEST(PosixOwnFilesFolderTest, NamesWhatItCannotFind) {
  EXPECT_THROW(PosixOwnFilesFolder("", "/home/ann"), std::exception);
  try {
    PosixOwnFilesFolder("/usr/bin/lwbuild", "");
    FAIL() << "no current folder, and none is guessed";
  } catch (const std::exception& e) {
    EXPECT_STREQ(e.what(), "Cannot find the current folder");
  }
  // A program of one's own needs no current folder.
  EXPECT_EQ(PosixOwnFilesFolder("/home/ann/lwbuild", ""), "/home/ann/");
}

}  // namespace
}  // namespace lw
