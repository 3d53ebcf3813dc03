#include "ini/ini_text.h"

#include <optional>
#include <string>
#include <string_view>

#include "common/text_codec.h"
#include "ini/file_text.h"

namespace lw {

std::string IniTextOf(std::string_view raw) {
  const std::optional<FileText> marked = MarkedFileText(raw);
  if (!marked) return std::string(raw);
  // UTF-16 as UTF-8: an unpaired surrogate becomes U+FFFD, an odd last byte
  // is ignored.
  switch (*marked) {
    case FileText::kUtf8Bom:
      return std::string(raw.substr(3));
    case FileText::kUtf16Le:
      return Utf16ToUtf8(Utf16FromBytes(raw.substr(2), false));
    case FileText::kUtf16Be:
      return Utf16ToUtf8(Utf16FromBytes(raw.substr(2), true));
    case FileText::kUtf16LeNoMark:
      return Utf16ToUtf8(Utf16FromBytes(raw, false));
    case FileText::kUtf16BeNoMark:
      return Utf16ToUtf8(Utf16FromBytes(raw, true));
    case FileText::kAnsi:
    case FileText::kUtf8:
      break;
  }
  return std::string(raw);
}

}  // namespace lw
