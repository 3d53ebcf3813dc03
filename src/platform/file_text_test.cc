#include "platform/file_text.h"

#include <gtest/gtest.h>

#include <string>

namespace lw {
namespace {

TEST(FileTextTest, ByteOrderMarkOrValidUtf8BeyondAsciiMakesUnicode) {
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
      // Not recognised by the system's profile lookup either: code page text.
      {"UTF-16LE without mark", std::string("[\0C\0]\0", 6), FileText::kAnsi},
      {"half a UTF-8 mark", "\xEF\xBB", FileText::kAnsi},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DetectFileText(c.bytes), c.text) << c.name;
  }
}

}  // namespace
}  // namespace lw
