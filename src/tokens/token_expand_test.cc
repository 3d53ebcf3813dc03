#include "tokens/token_expand.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "tokens/token_table.h"

namespace lw {
namespace {

UpperMap AsciiMap() {
  UpperMap m{};
  for (int b = 0; b < 256; ++b) m[b] = static_cast<uint8_t>(b >= 'a' && b <= 'z' ? b - 32 : b);
  return m;
}

// The ANSI code page 1252 upper-casing as CharUpperBuffA gives it.
UpperMap Cp1252Map() {
  UpperMap m = AsciiMap();
  m[0x9A] = 0x8A;
  m[0x9C] = 0x8C;
  m[0x9E] = 0x8E;
  m[0xFF] = 0x9F;
  for (int b = 0xE0; b <= 0xFE; ++b) {
    if (b != 0xF7) m[b] = static_cast<uint8_t>(b - 0x20);
  }
  return m;
}

TEST(ReplaceAllTest, Cases) {
  struct Case {
    const char* text;
    const char* name;
    const char* value;
    const char* expected;
  };
  const Case cases[] = {
      {"", "#DAY#", "05", ""},
      {"no tokens here", "#DAY#", "05", "no tokens here"},
      {"#day#-#Day#-#DAY#", "#DAY#", "05", "05-05-05"},
      {"#DAY", "#DAY#", "05", "#DAY"},                      // shorter than the name
      {"x#DAY#", "#DAY#", "05", "x05"},                     // at the very end
      {"##DAY##", "#DAY#", "05", "#05#"},
      {"#DAY#DAY#", "#DAY#", "05", "05DAY#"},               // occurrences never overlap
      {"aaaa", "aa", "b", "bb"},
      {"#CLIPBOARD#[#CLIPBOARD#]", "#CLIPBOARD#", "", "[]"},  // empty value deletes
      {"#X#", "#X#", "#X##X#", "#X##X#"},                   // a value is not searched again
      {"#X#", "", "gone", "#X#"},                            // an empty name replaces nothing
      {"#HOUR24# #HOUR#", "#HOUR#", "9", "#HOUR24# 9"},
      {"a#b#c#B#", "#B#", "=", "a=c="},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ReplaceAllIgnoringCase(c.text, c.name, c.value, AsciiMap()), c.expected)
        << '"' << c.text << "\" / " << c.name;
  }
}

TEST(ReplaceAllTest, HighBytesFollowTheMapInUse) {
  // Code page 1252: "ä" (E4) and "Ä" (C4) are one letter; "ß" (DF) has no pair.
  EXPECT_EQ(ReplaceAllIgnoringCase("#M\xE4RZ#", "#M\xC4RZ#", "3", Cp1252Map()), "3");
  EXPECT_EQ(ReplaceAllIgnoringCase("#\xFF#", "#\x9F#", "y", Cp1252Map()), "y");
  EXPECT_EQ(ReplaceAllIgnoringCase("#STRA\xDF" "E#", "#STRASSE#", "s", Cp1252Map()),
            "#STRA\xDF" "E#");
  // UTF-8 under the ASCII-only map: "é" (C3 A9) and "É" (C3 89) stay distinct,
  // and a match never cuts into a multi-byte sequence.
  EXPECT_EQ(ReplaceAllIgnoringCase("#CAF\xC3\xA9#", "#CAF\xC3\x89#", "x", AsciiMap()),
            "#CAF\xC3\xA9#");
  EXPECT_EQ(ReplaceAllIgnoringCase("\xC3\xA9#caf\xC3\xA9#\xC3\xA9", "#CAF\xC3\xA9#", "x", AsciiMap()),
            "\xC3\xA9x\xC3\xA9");
}

TEST(ReplaceAllTest, FirstByteWithManyCasesIsScannedBytewise) {
  // A map under which several bytes fold to the same form: the fast first-byte
  // scan cannot use two memchr calls and must still find every match.
  UpperMap m = AsciiMap();
  m['1'] = 'A';
  m['2'] = 'A';
  EXPECT_EQ(ReplaceAllIgnoringCase("xa1b2bAbz", "AB", "_", m), "xa___z");
}

// A plain reference: at each position try the whole name through the map.
std::string Reference(const std::string& text, const std::string& name, const std::string& value,
                      const UpperMap& m) {
  if (name.empty()) return text;
  std::string out;
  size_t i = 0;
  while (i < text.size()) {
    bool match = i + name.size() <= text.size();
    for (size_t k = 0; match && k < name.size(); ++k) {
      match = m[static_cast<uint8_t>(text[i + k])] == m[static_cast<uint8_t>(name[k])];
    }
    if (match) {
      out += value;
      i += name.size();
    } else {
      out += text[i++];
    }
  }
  return out;
}

TEST(ReplaceAllTest, AgreesWithAPlainScanOnRandomTexts) {
  // Small alphabets make near-misses, case pairs and adjacent matches common,
  // which is where a first-byte search with remembered positions goes wrong.
  std::mt19937 rng(12345);
  const std::string alphabet = "#aAbB=\xE4\xC4";
  const UpperMap maps[] = {AsciiMap(), Cp1252Map()};
  auto random_text = [&](size_t max_len) {
    std::string s(rng() % (max_len + 1), ' ');
    for (char& c : s) c = alphabet[rng() % alphabet.size()];
    return s;
  };
  for (int round = 0; round < 20000; ++round) {
    const UpperMap& m = maps[round % 2];
    const std::string text = random_text(24);
    std::string name = random_text(4);
    const std::string value = random_text(3);
    ASSERT_EQ(ReplaceAllIgnoringCase(text, name, value, m), Reference(text, name, value, m))
        << "text \"" << text << "\" name \"" << name << "\" value \"" << value << '"';
  }
}

TEST(TokenReplacerTest, AgreesWithEntryByEntryReplacementOnRandomTables) {
  // Values that hold "#" and letters create names that were not in the text
  // before, which the replacer's quick skip test must notice.
  std::mt19937 rng(777);
  const std::string alphabet = "##aAbBc";
  auto random_text = [&](size_t min_len, size_t max_len) {
    std::string s(min_len + rng() % (max_len - min_len + 1), ' ');
    for (char& c : s) c = alphabet[rng() % alphabet.size()];
    return s;
  };
  const UpperMap m = AsciiMap();
  for (int round = 0; round < 3000; ++round) {
    TokenTable table;
    const int entries = 1 + static_cast<int>(rng() % 8);
    for (int i = 0; i < entries; ++i) {
      std::string name = random_text(1, 4);
      if (rng() % 4 != 0) name[0] = '#';  // most names start like a token
      table.Add(name + "=" + random_text(0, 4));
    }
    TokenReplacer replacer;
    replacer.Load(table, m);
    const std::string original = random_text(0, 20);
    std::string expected = original;
    for (int i = 0; i < table.Count(); ++i) {
      expected = Reference(expected, table.NameAt(i), table.ValueAt(i), m);
    }
    std::string actual = original;
    replacer.Apply(actual);
    ASSERT_EQ(actual, expected) << "text \"" << original << "\" round " << round;
  }
}

TEST(TokenReplacerTest, EntriesApplyInTableOrderToWhatTheEarlierOnesLeft) {
  TokenTable t;
  t.Add("#DATE#=1/5/2002");
  t.Add("#DAY#=05");
  t.Add("#AAA#=[#ZZZ#]");   // names a later entry: expanded
  t.Add("#ZZZ#=z");
  t.Add("#ZZ2#=<#AAA#>");   // names an earlier entry: stays
  t.Add("#SELF#=#SELF#!");  // names itself: kept
  TokenReplacer r;
  r.Load(t, AsciiMap());
  struct Case {
    const char* text;
    const char* expected;
  };
  const Case cases[] = {
      // "#DAY#" and "#DATE#" share the middle "#": "#DATE#" comes first in
      // the table, so it wins and "#DAY" is left in front of the date.
      {"#DAY#DATE#", "#DAY1/5/2002"},
      {"#DATE#DAY#", "1/5/2002DAY#"},
      {"#AAA#", "[z]"},
      {"#ZZ2#", "<#AAA#>"},
      {"#SELF#", "#SELF#!"},
      {"#date# #Day#", "1/5/2002 05"},
      {"#UNKNOWN#", "#UNKNOWN#"},
  };
  for (const Case& c : cases) {
    std::string text = c.text;
    r.Apply(text);
    EXPECT_EQ(text, c.expected) << c.text;
  }
}

}  // namespace
}  // namespace lw
