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

}  // namespace
}  // namespace lw
