#include "common/text_codec.h"

#include <gtest/gtest.h>

namespace lw {
namespace {

TEST(RecordText, ValidUtf8IsUtf8AndAnythingElseIsWindows1252) {
  struct Case {
    const char* bytes;
    std::u16string text;
  } cases[] = {
      {"plain", u"plain"},
      {"Zo\xC3\xAB", u"Zo\u00EB"},                       // UTF-8 ë
      {"Zo\xEB", u"Zo\u00EB"},                           // Windows-1252 ë
      {"\xE2\x9C\x93", u"\u2713"},                       // UTF-8, three bytes
      {"\xF0\x9F\x98\x80", u"\U0001F600"},               // UTF-8, surrogate pair
      {"\x80 \x9F", u"\u20AC \u0178"},                   // Windows-1252 C1 range
      {"\x81\x8D", u"\u0081\u008D"},                     // unassigned bytes kept
      {"\xC0\xAF", u"\u00C0\u00AF"},                     // overlong UTF-8 is not UTF-8
      {"\xED\xA0\x80", u"\u00ED\u00A0\u20AC"},           // encoded surrogate is not UTF-8
      {"ok \xC3", u"ok \u00C3"},                         // cut sequence is not UTF-8
  };
  for (const auto& c : cases) {
    EXPECT_EQ(DecodeRecordText(c.bytes), c.text) << c.bytes;
  }
}

TEST(RecordText, Windows1252RoundTripsAndMissingCharactersBecomeQuestionMarks) {
  std::string all;
  for (int b = 1; b < 256; ++b) all.push_back(static_cast<char>(b));
  EXPECT_EQ(Utf16ToCp1252(Cp1252ToUtf16(all)), all);
  EXPECT_EQ(Utf16ToCp1252(u"\u30D5\u30A1 \U0001F600 \u20AC"), "?? ? \x80");
}

// The 8-bit check reads eight bytes at a time: a high byte must be seen in
// any position of a word and of the tail, and texts of every length up to
// two words and a tail.
TEST(RecordText, PlainAsciiFindsAHighByteAnywhere) {
  for (size_t size = 0; size <= 19; ++size) {
    std::string text(size, 'a');
    std::u16string wide(size, u'a');
    EXPECT_TRUE(IsPlainAscii(text)) << size;
    EXPECT_TRUE(IsPlainAscii(wide)) << size;
    for (size_t at = 0; at < size; ++at) {
      for (char high : {'\x80', '\xFF'}) {  // neither is UTF-8 on its own
        text[at] = high;
        EXPECT_FALSE(IsPlainAscii(text)) << size << " " << at;
        EXPECT_FALSE(IsValidUtf8(text)) << size << " " << at;
        text[at] = '\x7F';
      }
      for (char16_t high : {char16_t{0x80}, char16_t{0x100}, char16_t{0xFFFF}}) {
        wide[at] = high;
        EXPECT_FALSE(IsPlainAscii(wide)) << size << " " << at;
        wide[at] = u'\x7F';
      }
    }
    EXPECT_TRUE(IsPlainAscii(text) && IsValidUtf8(text)) << size;
  }
}

TEST(RecordText, Utf16ToUtf8HandlesPairsAndLoneSurrogates) {
  EXPECT_EQ(Utf16ToUtf8(u"\u00E9\u2713\U0001F600"), "\xC3\xA9\xE2\x9C\x93\xF0\x9F\x98\x80");
  EXPECT_EQ(Utf16ToUtf8(std::u16string(1, char16_t{0xD800})), "\xEF\xBF\xBD");
}

// A file's UTF-16 text: the byte order decides which byte is high (a unit
// above U+00FF shows a swap), an odd last byte is no unit, and the writer
// gives back the little-endian bytes it was read from.
TEST(FileUtf16, BytesToUnitsInEitherOrder) {
  const std::string le("A\0\x13\x27=\0", 6);  // "A✓=" little-endian
  const std::string be("\0A\x27\x13\0=", 6);
  EXPECT_EQ(Utf16FromBytes(le, false), u"A\u2713=");
  EXPECT_EQ(Utf16FromBytes(be, true), u"A\u2713=");
  EXPECT_EQ(Utf16FromBytes(le, true), u"\u4100\u1327\u3D00");
  EXPECT_EQ(Utf16FromBytes(le + "x", false), u"A\u2713=");
  EXPECT_EQ(Utf16FromBytes("x", false), u"");
  EXPECT_EQ(Utf16LeBytes(u"A\u2713="), le);
}

TEST(FileUtf16, WellFormedOnlyWithEverySurrogatePaired) {
  struct Case {
    std::u16string text;
    bool valid;
  } cases[] = {
      {u"", true},
      {u"plain \u2713", true},
      {u"\U0001F600", true},
      {std::u16string{char16_t{0xD83D}}, false},                   // high at the end
      {std::u16string{char16_t{0xD83D}, u'x'}, false},             // high before no low
      {std::u16string{char16_t{0xDE00}, char16_t{0xD83D}}, false}, // low first
      {std::u16string{u'x', char16_t{0xDE00}}, false},             // lone low
  };
  for (const auto& c : cases) {
    EXPECT_EQ(IsValidUtf16(c.text), c.valid) << Utf16ToUtf8(c.text);
  }
}

}  // namespace
}  // namespace lw
