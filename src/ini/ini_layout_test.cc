#include "ini/ini_layout.h"

#include <gtest/gtest.h>

#include <string>

namespace lw {
namespace {

using std::string_literals::operator""s;

TEST(IniLayoutTest, TellsTheTextsEveryReaderSplitsAlike) {
  struct Case {
    const char* what;
    std::string text;
    bool plain;
  } cases[] = {
      {"a job", "[Config]\r\nQuiet=1\r\n\r\n[Shortcut1]\r\nTargetFile=C:\\a.exe\r\n", true},
      {"blanks, comments, quotes, repeats", " \t[ Shortcut1 ] trailing\n  k = \"v\" \n;c=1\nk=2\n[shortcut1]\n", true},
      {"values beyond ASCII", "[S]\nName=Caf\xC3\xA9 \xE2\x80\x93 \xD0\xAF\n", true},
      {"names beyond ASCII in key lines", "[S]\nk\xC3\xA4y=1\n", true},
      {"CR-only lines, Ctrl-Z", "[S]\rk=v\r\x1a\r", true},
      {"the empty section", "[]\nk=v\n[ ]\n", true},
      {"no final line end", "[S]\nk=v", true},
      {"empty", "", true},
      {"a zero character", "[S]\nk=v\0w\n"s, false},
      {"lines begun by other characters", "[S]\n\xC2\xA0[T]\n\x1c[U]\n\xC3\xA4=1\n", true},
      {"a header without ]", "[S]\n[Open\nk=v\n", false},
      {"a header with two ]", "[A]b]\nk=v\n", false},
      {"a header name beyond ASCII", "[\xC5\xBFhortcut1]\nk=v\n", false},
      {"a header name ending in a control character", "[S\x1c]\n", false},
  };
  for (const Case& c : cases) EXPECT_EQ(IniLayoutIsPlain(c.text), c.plain) << c.what;
}

}  // namespace
}  // namespace lw
