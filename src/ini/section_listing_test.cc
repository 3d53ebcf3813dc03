#include "ini/section_listing.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lw {
namespace {

using Kind = SectionListing<char>::Kind;

// The listing of a section as the system gives it (see section_listing.h).
const std::vector<std::string> kLines = {
    "TargetFile=C:\\a.exe",
    "targetfile=second of the name",
    "Lonely",
    "Arguments=a=b =c",
    "Quoted=\"x y\"",
    "Single='s'",
    "Mixed=\"a'",
    "Inner=\"a\"b\"",
    "LoneQuote=\"",
    "EmptyQuotes=\"\"",
    "Empty=",
    "=no name",
    "Long=" + std::string(2047, 'v'),
    "Longer=" + std::string(2048, 'v'),
    "T\xE4rget=beyond ASCII",  // code page text: 6 bytes
    "Name=after the name beyond ASCII",
};

TEST(SectionListingTest, AnswersWhatTheLookupCallAnswers) {
  const SectionListing<char> listing(kLines);
  struct Case {
    const char* key;
    Kind kind;
    std::string value;
  } cases[] = {
      {"TargetFile", Kind::kValue, "C:\\a.exe"},
      {"TARGETFILE", Kind::kValue, "C:\\a.exe"},       // the first of the name
      {"Lonely", Kind::kNone, ""},                       // a line without "="
      {"lonely", Kind::kNone, ""},
      {"Arguments", Kind::kValue, "a=b =c"},             // the first "=" splits
      {"Quoted", Kind::kValue, "x y"},
      {"Single", Kind::kValue, "s"},
      {"Mixed", Kind::kValue, "\"a'"},
      {"Inner", Kind::kValue, "a\"b"},
      {"LoneQuote", Kind::kValue, "\""},
      {"EmptyQuotes", Kind::kValue, ""},
      {"Empty", Kind::kValue, ""},
      {"Missing", Kind::kNone, ""},
      {"Long", Kind::kValue, std::string(2047, 'v')},
      // Left to the system's own lookup:
      {"Longer", Kind::kAskSystem, ""},                  // its cut is the system's
      {"Target", Kind::kAskSystem, ""},                  // "T\xE4rget" may match it
      {"Name", Kind::kAskSystem, ""},                    // behind it: in a multi-byte code
                                                         // page its 6 bytes may be 4 letters
      {"Targets", Kind::kNone, ""},                      // longer than any name beyond ASCII
      {"T\xE4rget", Kind::kAskSystem, ""},               // a key beyond ASCII
      {"", Kind::kAskSystem, ""},                        // the empty name
      {";TargetFile", Kind::kAskSystem, ""},             // a comment line's name
      {" TargetFile", Kind::kAskSystem, ""},             // blanks the call strips
      {"TargetFile\t", Kind::kAskSystem, ""},
  };
  for (const Case& c : cases) {
    const SectionListing<char>::Answer answer = listing.Find(c.key);
    EXPECT_EQ(answer.kind, c.kind) << c.key;
    EXPECT_EQ(std::string(answer.value), c.value) << c.key;
  }
  // A zero character inside a key is part of what is asked.
  EXPECT_EQ(listing.Find(std::string("Target\0File", 11)).kind, Kind::kAskSystem);
}

TEST(SectionListingTest, KeyNamesAreTheLinesWithAValue) {
  const SectionListing<char> listing({"A=1", "Lonely", "a=2", ";c=3", "B="});
  const std::optional<std::vector<std::string_view>> listed = listing.KeyNames();
  ASSERT_TRUE(listed.has_value());
  EXPECT_EQ(*listed, (std::vector<std::string_view>{"A", "a", "B"}));
  // An empty name is the system's to list.
  EXPECT_FALSE(SectionListing<char>({"A=1", "=x"}).KeyNames().has_value());
  EXPECT_FALSE(listing.empty());
  EXPECT_TRUE(SectionListing<char>({}).empty());
  const std::optional<std::vector<std::string_view>> none = SectionListing<char>({}).KeyNames();
  ASSERT_TRUE(none.has_value());
  EXPECT_TRUE(none->empty());
}

TEST(SectionListingTest, UnicodeListingsCompareUnitsBeyondAscii) {
  // U+212A (Kelvin sign) folds to "k" in full Unicode case mapping: a line
  // holding it, as long as the key, is the system's to judge.
  const SectionListing<wchar_t> listing(
      {L"\x212A" L"ey=kelvin", L"Key=plain", L"\x0414\x0435\x0441=cyrillic", L"Ab=\"q\""});
  EXPECT_EQ(listing.Find("key").kind, SectionListing<wchar_t>::Kind::kAskSystem);
  EXPECT_EQ(listing.Find("ab").kind, SectionListing<wchar_t>::Kind::kAskSystem);  // after the 3-unit name
  const SectionListing<wchar_t> plain({L"Key=plain", L"\x212A" L"ey=kelvin", L"Ab=\"q\""});
  const SectionListing<wchar_t>::Answer key = plain.Find("KEY");
  EXPECT_EQ(key.kind, SectionListing<wchar_t>::Kind::kValue);
  EXPECT_EQ(std::wstring(key.value), L"plain");
  EXPECT_EQ(plain.Find("ab").kind, SectionListing<wchar_t>::Kind::kAskSystem);
  const SectionListing<wchar_t> short_names({L"\x00C4=umlaut", L"Ab=\"q\""});
  EXPECT_EQ(std::wstring(short_names.Find("ab").value), L"q");
}

}  // namespace
}  // namespace lw
