#include "ini/ini_file.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace lw {
namespace {

using std::string_literals::operator""s;

struct LookupCase {
  const char* what;
  std::string file;
  std::string section;
  std::string key;
  std::string expected;
};

// The lookup rules on small files. (The corpus in tests/data/ini holds many
// more, checked against the Windows call under Wine.)
TEST(IniFileTest, LookupRules) {
  const LookupCase cases[] = {
      {"plain", "[Config]\r\nKeepLog=1\r\n", "Config", "KeepLog", "1"},
      {"case of names", "[Config]\r\nLogfile=x\r\n", "CONFIG", "LOGFILE", "x"},
      {"blanks around names and value", "[ S ]\r\n \t k \t = \t v w \t\r\n", "S", "k", "v w"},
      {"vertical tab, form feed, Ctrl-Z are blanks", "[S]\n\vk\f=\x1av\x1a\n", "S", "k", "v"},
      {"inner blanks of a key", "[S]\nmy key=1\n", "S", "my  key", ""},
      {"spaces around arguments", "[S]\nk=v\n", "  S ", " k  ", "v"},
      {"tab in an argument is part of the name", "[S]\nk=v\n", "\tS", "k", ""},
      {"missing section", "[S]\nk=v\n", "T", "k", ""},
      {"missing key", "[S]\nk=v\n", "S", "x", ""},
      {"first key wins", "[S]\nk=1\nK=2\n", "S", "k", "1"},
      {"first section wins", "[S]\nk=1\n[s]\nk=2\nj=3\n", "S", "j", ""},
      {"line without = hides a later key", "[S]\nk\nk=v\n", "S", "k", ""},
      {"empty key name", "[S]\n=v\n", "S", "", "v"},
      {"value holds =", "[S]\nk = a=b\n", "S", "k", "a=b"},
      {"semicolon line is a comment", "[S]\n ;k=v\n", "S", ";k", ""},
      {"semicolon inside is text", "[S]\nk=a ; b\n", "S", "k", "a ; b"},
      {"hash is text", "[S]\n#k=v\n", "S", "#k", "v"},
      {"commented header opens nothing", "[S]\n;[T]\nk=v\n", "S", "k", "v"},
      {"keys before any section are unreachable", "k=v\n[S]\n", "", "k", ""},
      {"[] is the section named empty", "[S]\n[]\nk=v\n", "  ", "k", "v"},
      {"name ends at the first ]", "[A]b]\nk=v\n", "A", "k", "v"},
      {"text after ] ignored", "[A] x=1\nk=v\n", "A", "k", "v"},
      {"header without ]", "[S]\n[Open  \nk=v\n", "Open", "k", "v"},
      {"CR-only lines", "[S]\rk=v\rj=w", "S", "j", "w"},
      // Line ends are found eight bytes at a time: long lines, ends at every
      // offset in a word.
      {"long CR-only lines", "[Section]\rfirst=" + std::string(37, 'x') + "\rsecond=after a long line\r",
       "Section", "second", "after a long line"},
      {"long LF-only lines", "[Section]\nfirst=" + std::string(29, 'x') + "\nsecond=y\n", "Section",
       "first", std::string(29, 'x')},
      {"mixed ends at odd offsets", "[S]\r\n" "a=1234567\rb=12345678\n\nc=123456789\r\n", "S", "c",
       "123456789"},
      // A line's "=" and end are found sixteen bytes at a time: "=" and
      // line ends beyond the first block, and a last line without an end.
      {"= beyond sixteen bytes", "[S]\n" + std::string(21, 'n') + " = v\n", "S",
       std::string(21, 'n'), "v"},
      {"= on a later line is not this line's", "[S]\n" + std::string(20, 'n') + "\nk=v\n", "S",
       std::string(20, 'n'), ""},
      {"last line without a line end", "[S]\nk=" + std::string(40, 'v'), "S", "k",
       std::string(40, 'v')},
      {"header ends the section's last line", "[S]\nk=v\n  [T]\nk=w", "T", "k", "w"},
      {"NUL ends a value", "[S]\nk=a\0b\n"s, "S", "k", "a"},
      {"NUL ends a key name", "[S]\nk\0x=v\n"s, "S", "k", "v"},
      {"NUL in an argument ends it", "[S]\nk=v\n", "S", "k\0junk"s, "v"},
      {"double quotes dropped", "[S]\nk= \"a b\" \n", "S", "k", "a b"},
      {"single quotes dropped", "[S]\nk='a'\n", "S", "k", "a"},
      {"outer pair only", "[S]\nk=\"\"a\"\"\n", "S", "k", "\"a\""},
      {"mismatched quotes kept", "[S]\nk='a\"\n", "S", "k", "'a\""},
      {"lone quote kept", "[S]\nk=\"\n", "S", "k", "\""},
      {"empty quotes", "[S]\nk=''\n", "S", "k", ""},
  };
  for (const LookupCase& c : cases) {
    IniFile ini(c.file);
    EXPECT_EQ(ini.Lookup(c.section, c.key), c.expected) << c.what;
    EXPECT_EQ(IniSection(ini, c.section).Lookup(c.key), c.expected) << c.what << " (section)";
  }
}

// The section reader gives what the file's own lookups give, for every key
// of a section and for its key list.
TEST(IniFileTest, SectionReaderAnswersAsTheFile) {
  const IniFile ini(
      "[A]\r\nk=1\r\nK=2\r\nbare\r\nbare=x\r\n q = 'quoted' \r\n;c=3\r\n=empty name\r\n"
      "[Ä]\r\näpfel=\"Ä\"\r\nlong=" + std::string(3000, 'v') + "\r\n[a]\r\nk=hidden\r\n");
  const char* sections[] = {"A", " a ", "ä", "missing"};
  const char* keys[] = {"k", "K ", "bare", "q", ";c", "", "ÄPFEL", "long", "none"};
  for (const char* section : sections) {
    const IniSection reader(ini, section);
    for (const char* key : keys) {
      EXPECT_EQ(reader.Lookup(key), ini.Lookup(section, key)) << section << " / " << key;
    }
    EXPECT_EQ(reader.KeyNames(), ini.KeyNames(section)) << section;
  }
  EXPECT_EQ(IniSection(ini, "A").KeyNames(), (std::vector<std::string>{"k", "q", ""}));
  EXPECT_EQ(IniSection().Lookup("k"), "");
  EXPECT_TRUE(IniSection().KeyNames().empty());
}

// A big section's repeated names are found through a table of name hashes
// rather than by comparing with every earlier key: the first line of a name
// still wins, in any letter case, with or without a value.
TEST(IniFileTest, FirstKeyWinsInABigSection) {
  std::string text = "[Big]\r\n";
  for (int i = 0; i < 100; ++i) text += "key" + std::to_string(i) + "=first\r\n";
  text += "bare\r\n";
  for (int i = 0; i < 100; ++i) text += "KEY" + std::to_string(i) + "=second\r\n";
  text += "bare=hidden\r\nlast=1\r\n";
  const IniFile ini(text);
  const IniSection reader(ini, "big");
  for (const char* key : {"Key0", "key31", "KEY32", "key99", "bare", "last", "key100"}) {
    EXPECT_EQ(reader.Lookup(key), ini.Lookup("big", key)) << key;
  }
  EXPECT_EQ(ini.Lookup("big", "kEy77"), "first");
  EXPECT_EQ(ini.Lookup("big", "bare"), "");
  EXPECT_EQ(ini.Lookup("big", "last"), "1");
  std::vector<std::string> names;
  for (int i = 0; i < 100; ++i) names.push_back("key" + std::to_string(i));
  names.push_back("last");
  EXPECT_EQ(reader.KeyNames(), names);
  EXPECT_EQ(ini.key_count(), 102u);  // the 100 keys, bare and last
}

TEST(IniFileTest, ValuesAreCutTo2047Bytes) {
  const std::string a2047(2047, 'a');
  EXPECT_EQ(IniFile("[S]\nk=" + a2047 + "bc\n").Lookup("S", "k"), a2047);
  // The quotes go first, so 2047 bytes between them all remain.
  EXPECT_EQ(IniFile("[S]\nk=\"" + a2047 + "\"\n").Lookup("S", "k"), a2047);
  // A cut inside a UTF-8 character leaves the whole character out...
  const std::string a2046(2046, 'a');
  EXPECT_EQ(IniFile("[S]\nk=" + a2046 + "\xc3\xa9z\n").Lookup("S", "k"), a2046);
  EXPECT_EQ(IniFile("[S]\nk=" + a2046.substr(1) + "\xe2\x82\xac\n").Lookup("S", "k"),
            a2046.substr(1));
  // ...but a byte that is no UTF-8 (code page text) is cut like any other.
  EXPECT_EQ(IniFile("[S]\nk=" + a2046 + "\xc3\x41z\n").Lookup("S", "k"), a2046 + "\xc3");
}

TEST(IniFileTest, OnlyFirstOccurrencesAreIndexed) {
  IniFile ini("x=before\n[A]\nk=1\nk=2\nj=3\n[a]\nk=4\n[B]\nk=5\n;c=6\n");
  EXPECT_EQ(ini.section_count(), 2u);
  EXPECT_EQ(ini.key_count(), 3u);  // A:k, A:j, B:k
}

TEST(IniFileTest, SectionLinesAreEveryKeyLineOfTheFirstSection) {
  const IniFile ini("[A]\nk=1\n ;c=6\nlonely\nK = 2 \n=e\n[a]\nk=4\n");
  const std::optional<std::vector<ini::KeyLine>> lines = ini.SectionLines(" a ");
  ASSERT_TRUE(lines.has_value());
  std::vector<std::string> seen;
  for (const ini::KeyLine& k : *lines) {
    seen.push_back(std::string(k.name) + (k.has_value ? "=" + std::string(k.value) : ""));
  }
  EXPECT_EQ(seen, (std::vector<std::string>{"k=1", "lonely", "K=2", "=e"}));
  EXPECT_FALSE(ini.SectionLines("B").has_value());
}

TEST(IniFileTest, ByteOrderMarksAndUtf16) {
  const std::string utf8 = "[Раздел]\r\nКлюч=значение €\r\n";
  auto utf16 = [&](bool big_endian, bool mark = true) {
    // U+0420... all in the Basic Multilingual Plane: one unit per character.
    std::u16string units = u"[Раздел]\r\nКлюч=значение €\r\n";
    std::string out = !mark ? "" : big_endian ? "\xfe\xff" : "\xff\xfe";
    for (char16_t u : units) {
      char hi = static_cast<char>(u >> 8), lo = static_cast<char>(u & 0xff);
      out += big_endian ? std::string{hi, lo} : std::string{lo, hi};
    }
    return out;
  };
  // UTF-16 saved without its mark is told by its zero bytes.
  const std::string files[] = {"\xef\xbb\xbf" + utf8, utf16(false), utf16(true), utf16(false, false),
                               utf16(true, false)};
  for (const std::string& f : files) {
    IniFile ini(f);
    EXPECT_EQ(ini.Lookup("Раздел", "Ключ"), "значение €");
    EXPECT_EQ(ini.Lookup("РАЗДЕЛ", "ключ"), "значение €");
  }
  // Without a mark, bytes pass unchanged, and a BOM later in a file is text.
  EXPECT_EQ(IniFile(utf8).Lookup("Раздел", "Ключ"), "значение €");
  EXPECT_EQ(IniFile("[S]\n\xef\xbb\xbfk=v\n").Lookup("S", "k"), "");
}

TEST(IniFileTest, Utf16SurrogatesAndOddLength) {
  // "[S]\nk=" then U+1F600 as a pair, a lone high surrogate, "x", and an odd byte.
  std::string le = "\xff\xfe"s + "[\0S\0]\0\n\0k\0=\0"s + "\x3d\xd8\x00\xde"s + "\x3d\xd8"s +
                   "x\0"s + "\n"s;
  EXPECT_EQ(IniFile(le).Lookup("S", "k"), "\xf0\x9f\x98\x80\xef\xbf\xbdx");
  EXPECT_EQ(IniTextOf("\xfe\xff\0A\0"s), "A");
}

struct NameCase {
  const char* a;
  const char* b;
  bool match;
};

TEST(IniNamesMatchTest, FoldsLettersOfTheCodePageBlocks) {
  const NameCase cases[] = {
      {"Config", "CONFIG", true},
      {"Shortcut1", "SHORTCUT1", true},
      {"a", "b", false},
      {"ab", "a", false},
      {"", "", true},
      {"[", "{", false},         // 0x5B/0x7B differ by 0x20 but are no letters
      {"@", "`", false},
      {"äöü", "ÄÖÜ", true},      // Latin-1
      {"ÿ", "Ÿ", true},          // U+00FF / U+0178
      {"×", "÷", false},         // U+00D7 / U+00F7 are no letters
      {"œuvre", "ŒUVRE", true},  // Latin Extended-A
      {"žluť", "ŽLUŤ", true},
      {"ł", "Ł", true},
      {"σς", "ΣΣ", true},        // Greek, final sigma too
      {"άέ", "ΆΈ", true},
      {"ёжик", "ЁЖИК", true},    // Cyrillic
      {"ґ", "Ґ", true},
      {"ß", "SS", false},        // no multi-letter folding
      {"ı", "I", false},         // irregular pairs are left alone
      {"\xc4", "\xe4", false},   // code-page bytes that are no UTF-8 compare exactly
      {"\xc4", "\xc4", true},
      {"\xc3", "\xc3\xa4", false},
  };
  for (const NameCase& c : cases) {
    EXPECT_EQ(IniNamesMatch(c.a, c.b), c.match) << c.a << " / " << c.b;
    EXPECT_EQ(IniNamesMatch(c.b, c.a), c.match) << c.b << " / " << c.a;
  }
}

TEST(IniFileTest, ManySectionsAreFoundThroughTheIndex) {
  std::string text;
  for (int n = 1; n <= 20000; ++n) {
    text += "[Shortcut" + std::to_string(n) + "]\r\nTargetFile=t" + std::to_string(n) +
            "\r\nShortcutFile=s" + std::to_string(n) + "\r\n";
  }
  IniFile ini(text);
  EXPECT_EQ(ini.section_count(), 20000u);
  EXPECT_EQ(ini.key_count(), 40000u);
  for (int n = 1; n <= 20000; n += 997) {
    EXPECT_EQ(ini.Lookup("SHORTCUT" + std::to_string(n), "targetfile"), "t" + std::to_string(n));
  }
  EXPECT_EQ(ini.Lookup("Shortcut20000", "ShortcutFile"), "s20000");
  EXPECT_EQ(ini.Lookup("Shortcut20001", "ShortcutFile"), "");
}

}  // namespace
}  // namespace lw
