/*
 * Pins the .url format from both ends: exact bytes for the encoder, exact properties for the
 * reader, and the two chained for the canonical form. The tables hold 8-bit text written as byte
 * escapes, so an expected value shows which encoding is meant: properties come back from the
 * reader as UTF-8, while the first section's text is Windows-1252. Properties are compared whole,
 * so a field the format does not carry must come back at its default. IsUrl is checked separately
 * at the end.
 */
#include "lnk/internet_shortcut.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace lw::lnk {
namespace {

// Leaves the other fields at their defaults, which is what the reader returns for them, so the
// result can serve as an expected value as well as an input.
LinkProperties Url(const std::string& url, const std::string& icon = "", int32_t index = 0) {
  LinkProperties p;
  p.target = url;
  p.icon_path = icon;
  p.icon_index = index;
  return p;
}

// Puts the FF FE mark first, then each unit low byte first: U+00E9 becomes E9 00. ProfileText
// chooses its UTF-16 path by that mark.
std::string Utf16Le(std::u16string_view text) {
  std::string out = "\xFF\xFE";
  for (char16_t u : text) {
    out.push_back(static_cast<char>(u));
    out.push_back(static_cast<char>(u >> 8));
  }
  return out;
}

// A missing section is recorded as a failure with the bytes shown, then default properties are
// returned, so a table loop goes on to its remaining cases.
LinkProperties Read(const std::string& bytes) {
  std::optional<LinkProperties> p = ReadInternetShortcut(bytes);
  EXPECT_TRUE(p.has_value()) << bytes;
  return p.value_or(LinkProperties{});
}

TEST(InternetShortcut, WritesTheSectionWithCrlfLineEnds) {
  EXPECT_EQ(EncodeInternetShortcut(Url("https://intranet.example/")),
            "[InternetShortcut]\r\nURL=https://intranet.example/\r\n");
  EXPECT_EQ(EncodeInternetShortcut(Url("https://intranet.example/", "C:\\Windows\\System32\\shell32.dll", -13)),
            "[InternetShortcut]\r\nURL=https://intranet.example/\r\n"
            "IconFile=C:\\Windows\\System32\\shell32.dll\r\nIconIndex=-13\r\n");
  // Everything but the URL and the icon is not part of the format.
  LinkProperties more = Url("mailto:help@example.com");
  // These values differ from the defaults, so an encoder that wrote one of them would change the
  // bytes expected below.
  more.arguments = "/x";
  more.description = "Help";
  more.hotkey = 0x0641;
  more.icon_index = 4;  // without an icon file
  more.run_as_admin = true;
  EXPECT_EQ(EncodeInternetShortcut(more), "[InternetShortcut]\r\nURL=mailto:help@example.com\r\n");
}

// Text outside ASCII: Windows-1252 in the first section, UTF-7 in the second,
// as the Windows shell writes it (its own file for "http://Ψαℕ℧▶/" has
// "URL=http://+A6gDsSEVIScltg-/" in [InternetShortcut.W]).
TEST(InternetShortcut, TextOutsideAsciiGoesIntoTheUtf7Section) {
  EXPECT_EQ(EncodeInternetShortcut(Url("http://\xCE\xA8\xCE\xB1\xE2\x84\x95\xE2\x84\xA7\xE2\x96\xB6/")),
            "[InternetShortcut]\r\nURL=http://????" "?/\r\n"
            "[InternetShortcut.W]\r\nURL=http://+A6gDsSEVIScltg-/\r\n");
  // U+00FC is 000000 001111 1100 in bits, filled up to "APw". The "+" in the URL becomes "+-", and
  // each backslash gets a run of its own, "+AFw-", since direct characters surround it. The
  // literals are split before "cher" because a hex escape would take in the "c".
  EXPECT_EQ(EncodeInternetShortcut(Url("https://b\xC3\xBC" "cher.example/a+b", "C:\\Ic\xC3\xB4nes\\x.ico", 1)),
            "[InternetShortcut]\r\nURL=https://b\xFC" "cher.example/a+b\r\n"
            "IconFile=C:\\Ic\xF4nes\\x.ico\r\nIconIndex=1\r\n"
            "[InternetShortcut.W]\r\nURL=https://b+APw-cher.example/a+-b\r\n"
            "IconFile=C:+AFw-Ic+APQ-nes+AFw-x.ico\r\n");
}

// The canonical form differs from what was given where the encoder drops or converts something: an
// index without an icon returns as 0, and the lone byte E9, not valid UTF-8, is taken as
// Windows-1252 and returns as C3 A9.
TEST(InternetShortcut, ReadingWhatTheEncoderWroteGivesTheCanonicalProperties) {
  struct Case {
    const char* name;
    LinkProperties given;
    LinkProperties canonical;
  } cases[] = {
      {"plain", Url("https://intranet.example/x?a=1&b=2#top"), Url("https://intranet.example/x?a=1&b=2#top")},
      {"icon", Url("file:///C:/Docs/", "%SystemRoot%\\system32\\url.dll", 5),
       Url("file:///C:/Docs/", "%SystemRoot%\\system32\\url.dll", 5)},
      {"index without an icon", Url("ftp://x/", "", 7), Url("ftp://x/")},
      {"Windows-1252 text", Url("http://caf\xE9.example/\x80"), Url("http://caf\xC3\xA9.example/\xE2\x82\xAC")},
      {"CJK and a pair", Url("https://\xE4\xBE\x8B.example/\xF0\x9F\x98\x80~\\+-"),
       Url("https://\xE4\xBE\x8B.example/\xF0\x9F\x98\x80~\\+-")},
      {"blanks at the edges", Url(" http://x/ \t", " C:\\i.ico", 1), Url(" http://x/ \t", " C:\\i.ico", 1)},
      {"quotes around", Url("\"http://x/\"", "'C:\\i.ico'", 1), Url("\"http://x/\"", "'C:\\i.ico'", 1)},
      {"quotes around text outside ASCII", Url("'http://\xC3\xA9/'"), Url("'http://\xC3\xA9/'")},
      {"one line", Url("http://x/\r\n[Other]\r\nURL=http://evil/"), Url("http://x/")},
      {"up to a zero", Url(std::string("http://x/\0y", 11)), Url("http://x/")},
      {"empty", Url(""), Url("")},
  };
  for (const auto& c : cases) {
    LinkProperties once = Read(EncodeInternetShortcut(c.given));
    // The two texts are compared by themselves first, so that a failure prints the differing
    // string.
    EXPECT_EQ(once.target, c.canonical.target) << c.name;
    EXPECT_EQ(once.icon_path, c.canonical.icon_path) << c.name;
    EXPECT_EQ(once, c.canonical) << c.name;
    EXPECT_EQ(EncodeInternetShortcut(once), EncodeInternetShortcut(c.canonical)) << c.name;
  }
}

// Files the Windows shell and other tools write: more sections and keys,
// other line ends, letter case and blanks, byte order marks.
TEST(InternetShortcut, ReadsFilesOtherWritersMake) {
  struct Case {
    const char* name;
    std::string bytes;
    LinkProperties props;
  } cases[] = {
      {"the shell's own",
       "[{000214A0-0000-0000-C000-000000000046}]\r\nProp3=19,11\r\n[InternetShortcut]\r\nIDList=\r\n"
       "URL=http://?aN?" "?/\r\nIconIndex=3\r\nIconFile=C:\\x.ico\r\nHotKey=0\r\n[InternetShortcut.A]\r\n"
       "URL=http://?aN?" "?/\r\n[InternetShortcut.W]\r\nURL=http://+A6gDsSEVIScltg-/\r\n",
       Url("http://\xCE\xA8\xCE\xB1\xE2\x84\x95\xE2\x84\xA7\xE2\x96\xB6/", "C:\\x.ico", 3)},
      {"letter case, blanks, LF only",
       "; comment\n  [ internetshortcut ]  \n  url =  \"http://x/\"  \n iconfile=i.ico\n iconindex = 12junk\n",
       Url("http://x/", "i.ico", 12)},
      {"the first section and key count",
       "[InternetShortcut]\r\nURL=http://first/\r\nURL=http://second/\r\n[InternetShortcut]\r\nIconFile=x\r\n",
       Url("http://first/")},
      {"UTF-8 text with a byte order mark", "\xEF\xBB\xBF[InternetShortcut]\r\nURL=http://\xC3\xA9/\r\n",
       Url("http://\xC3\xA9/")},
      {"UTF-16 with a byte order mark", Utf16Le(u"[InternetShortcut]\r\nURL=h:\u00E9\r\n"), Url("h:\xC3\xA9")},
      {"no URL", "[InternetShortcut]\r\nIconFile=x.ico\r\n", Url("", "x.ico")},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Read(c.bytes), c.props) << c.name;
  }
  // A section is needed whose whole name matches: keys before a first header are dropped, the ".W"
  // section alone does not count, and a header without "]" opens nothing.
  for (const char* not_one : {"", "URL=http://x/\r\n", "[InternetShortcut.W]\r\nURL=http://x/\r\n",
                              "[InternetShortcut\r\nURL=http://x/\r\n", "\x4C\0\0\0"}) {
    EXPECT_FALSE(ReadInternetShortcut(not_one).has_value()) << not_one;
  }
}

// The refused texts sit at the edges of the rule: "c:/x" has its colon at index 1, below the
// minimum of 2, "https:" has nothing after the colon, and "ht tp" holds a blank inside the scheme.
TEST(InternetShortcut, IsUrl) {
  struct Case {
    const char* text;
    bool url;
  } cases[] = {
      {"https://intranet.example/", true},
      {"http://x", true},
      {"ftp://files.example/pub/", true},
      {"file:///C:/Docs/a.pdf", true},
      {"mailto:help@example.com", true},
      {"ms-settings:display", true},
      {"git+ssh://host/repo", true},
      {"C:\\Windows\\notepad.exe", false},
      {"c:/x", false},
      {"\\\\server\\share", false},
      {"%ProgramFiles%\\x", false},
      {"https:", false},
      {"intranet.example", false},
      {"1http://x", false},
      {"ht tp://x", false},
      {" https://x", false},
      {"", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(IsUrl(c.text), c.url) << c.text;
  }
}

}  // namespace
}  // namespace lw::lnk
