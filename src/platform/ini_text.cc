#include "platform/ini_text.h"

#include <string>
#include <string_view>

#include "lnk/text_codec.h"
#include "platform/file_text.h"

namespace lw {
namespace ini {
namespace {

// UTF-16 (after its byte order mark, where it has one) as UTF-8. An unpaired surrogate becomes
// U+FFFD; an odd last byte is ignored.
std::string Utf16ToUtf8(std::string_view units, bool big_endian) {
  std::u16string text(units.size() / 2, u'\0');
  for (size_t i = 0; i < text.size(); ++i) {
    const unsigned char a = static_cast<unsigned char>(units[2 * i]);
    const unsigned char b = static_cast<unsigned char>(units[2 * i + 1]);
    text[i] = static_cast<char16_t>(big_endian ? (a << 8 | b) : (b << 8 | a));
  }
  return lnk::Utf16ToUtf8(text);
}

}  // namespace

Encoding DetectEncoding(std::string_view raw) {
  if (raw.size() >= 3 && raw.compare(0, 3, "\xef\xbb\xbf") == 0) return Encoding::kUtf8Bom;
  if (raw.size() >= 2 && raw.compare(0, 2, "\xff\xfe") == 0) return Encoding::kUtf16Le;
  if (raw.size() >= 2 && raw.compare(0, 2, "\xfe\xff") == 0) return Encoding::kUtf16Be;
  // UTF-16 saved without its mark (platform/file_text.h).
  switch (Utf16WithoutMark(raw)) {
    case FileText::kUtf16LeNoMark:
      return Encoding::kUtf16LeNoMark;
    case FileText::kUtf16BeNoMark:
      return Encoding::kUtf16BeNoMark;
    default:
      return Encoding::kBytes;
  }
}

}  // namespace ini

std::string IniTextOf(std::string_view raw) {
  using namespace ini;
  switch (DetectEncoding(raw)) {
    case Encoding::kUtf8Bom:
      return std::string(raw.substr(3));
    case Encoding::kUtf16Le:
      return Utf16ToUtf8(raw.substr(2), false);
    case Encoding::kUtf16Be:
      return Utf16ToUtf8(raw.substr(2), true);
    case Encoding::kUtf16LeNoMark:
      return Utf16ToUtf8(raw, false);
    case Encoding::kUtf16BeNoMark:
      return Utf16ToUtf8(raw, true);
    case Encoding::kBytes:
      break;
  }
  return std::string(raw);
}

}  // namespace lw
