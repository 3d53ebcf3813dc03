#include "ini/file_text.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace lw {
namespace {

TEST(FileTextTest, ByteOrderMarkZeroBytesOrValidUtf8BeyondAsciiMakeUnicode) {
  struct Case {
    const char* name;
    std::string bytes;
    FileText text;
  } cases[] = {
      {"empty", "", FileText::kAnsi},
      {"plain ASCII", "[Config]\r\nQuiet=1\r\n", FileText::kAnsi},
      {"Windows-1252 letters", "Description=Caf\xE9\r\n", FileText::kAnsi},
      {"UTF-8 with a stray byte", "Description=Caf\xC3\xA9 \xE9\r\n", FileText::kAnsi},
      {"UTF-8 without mark", "Description=\xD0\xAF\xD1\x80\xD0\xBB\xD1\x8B\xD0\xBA\r\n", FileText::kUtf8},
      {"UTF-8 mark", "\xEF\xBB\xBF[Config]\r\n", FileText::kUtf8Bom},
      {"UTF-8 mark alone", "\xEF\xBB\xBF", FileText::kUtf8Bom},
      {"UTF-8 mark with code page bytes after it", "\xEF\xBB\xBF" "Caf\xE9", FileText::kUtf8Bom},
      {"UTF-16LE mark", std::string("\xFF\xFE[\0C\0", 6), FileText::kUtf16Le},
      {"UTF-16BE mark", std::string("\xFE\xFF\0[\0C", 6), FileText::kUtf16Be},
      // Saved without a mark, as some editors do: told by the zero bytes.
      {"UTF-16LE without mark", std::string("[\0C\0]\0", 6), FileText::kUtf16LeNoMark},
      {"UTF-16BE without mark", std::string("\0[\0C\0]", 6), FileText::kUtf16BeNoMark},
      // U+4E00 has a zero low byte: a few such units do not turn it around.
      {"UTF-16LE without mark, CJK text among ASCII",
       std::string("[\0S\0]\0\r\0\n\0D\0=\0\xE5\x65\x2C\x67\x00\x4E\r\0\n\0[\0T\0]\0\r\0\n\0", 34),
       FileText::kUtf16LeNoMark},
      // A few stray zero bytes in code page text, as a damaged file may hold.
      {"code page text with NULs", std::string("[S]\r\na=1\r\nb=x\0y\r\nk\0ey=2\r\n", 25), FileText::kAnsi},
      {"one UTF-16 character", std::string("A\0", 2), FileText::kAnsi},
      {"half a UTF-8 mark", "\xEF\xBB", FileText::kAnsi},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DetectFileText(c.bytes), c.text) << c.name;
    // The INI reader's question: only the two 8-bit kinds are left open.
    const bool eight_bit = c.text == FileText::kAnsi || c.text == FileText::kUtf8;
    EXPECT_EQ(MarkedFileText(c.bytes), eight_bit ? std::nullopt : std::optional(c.text)) << c.name;
  }
}

}  // namespace
}  // namespace lw
