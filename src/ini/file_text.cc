#include "ini/file_text.h"

#include <algorithm>

#include "common/text_codec.h"

namespace lw {

std::optional<FileText> MarkedFileText(std::string_view bytes) {
  if (bytes.substr(0, 3) == "\xEF\xBB\xBF") return FileText::kUtf8Bom;
  if (bytes.substr(0, 2) == "\xFF\xFE") return FileText::kUtf16Le;
  if (bytes.substr(0, 2) == "\xFE\xFF") return FileText::kUtf16Be;
  if (const FileText utf16 = Utf16WithoutMark(bytes); utf16 != FileText::kAnsi) return utf16;
  return std::nullopt;
}

FileText DetectFileText(std::string_view bytes) {
  if (const std::optional<FileText> marked = MarkedFileText(bytes)) return *marked;
  bool ascii = true;
  for (char c : bytes) {
    if (static_cast<unsigned char>(c) >= 0x80) {
      ascii = false;
      break;
    }
  }
  return !ascii && IsValidUtf8(bytes) ? FileText::kUtf8 : FileText::kAnsi;
}

FileText Utf16WithoutMark(std::string_view bytes) {
  const std::string_view head = bytes.substr(0, 4096);
  const size_t units = head.size() / 2;
  size_t low_first = 0;   // "A" 00: a character below U+0100, little-endian
  size_t high_first = 0;  // 00 "A": the same, big-endian
  for (size_t i = 0; i < units; ++i) {
    const bool first_zero = head[2 * i] == '\0';
    const bool second_zero = head[2 * i + 1] == '\0';
    if (second_zero && !first_zero) ++low_first;
    if (first_zero && !second_zero) ++high_first;
  }
  const size_t needed = std::max<size_t>(2, units / 4);
  if (low_first >= needed && high_first * 8 <= low_first) return FileText::kUtf16LeNoMark;
  if (high_first >= needed && low_first * 8 <= high_first) return FileText::kUtf16BeNoMark;
  return FileText::kAnsi;
}

}  // namespace lw
