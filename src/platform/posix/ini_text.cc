/*
 * Picks the decoding of an INI file from its first two or three bytes and hands back text for the
 * parser. UTF-16 is decoded unit by unit, surrogate pairs are joined, and each code point is
 * appended as UTF-8. UTF-16 without a mark is not recognised and passes through as plain bytes.
 */
#include "platform/posix/ini_text.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace lw {
namespace ini {
namespace {

// Expects no surrogate and at most 0x10FFFF, which Utf16ToUtf8 ensures. For example, 0x416 gives
// 0xd0 0x96.
void AppendUtf8(std::string& out, uint32_t cp) {
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xc0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3f)));
  } else if (cp < 0x10000) {
    out.push_back(static_cast<char>(0xe0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3f)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3f)));
  } else {
    out.push_back(static_cast<char>(0xf0 | (cp >> 18)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3f)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3f)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3f)));
  }
}

// UTF-16 after its byte order mark, as UTF-8. An unpaired surrogate becomes
// U+FFFD; an odd last byte is ignored.
std::string Utf16ToUtf8(std::string_view units, bool big_endian) {
  std::string out;
  out.reserve(units.size());
  auto unit = [&](size_t i) -> uint32_t {
    unsigned char a = static_cast<unsigned char>(units[i]);
    unsigned char b = static_cast<unsigned char>(units[i + 1]);
    return big_endian ? (a << 8 | b) : (b << 8 | a);
  };
  // Rounding down keeps unit() from reading past an odd last byte.
  size_t n = units.size() / 2;
  for (size_t i = 0; i < n; ++i) {
    uint32_t u = unit(2 * i);
    if (u >= 0xd800 && u <= 0xdbff && i + 1 < n) {
      uint32_t low = unit(2 * (i + 1));
      if (low >= 0xdc00 && low <= 0xdfff) {
        // For example, 0xd83d 0xde00 gives 0x10000 + 0xf400 + 0x200 = 0x1f600.
        AppendUtf8(out, 0x10000 + ((u - 0xd800) << 10) + (low - 0xdc00));
        ++i;
        continue;
      }
    }
    // Only the unpaired unit is replaced; the one after it is decoded in its own turn.
    if (u >= 0xd800 && u <= 0xdfff) u = 0xfffd;
    AppendUtf8(out, u);
  }
  return out;
}

}  // namespace

Encoding DetectEncoding(std::string_view raw) {
  if (raw.size() >= 3 && raw.compare(0, 3, "\xef\xbb\xbf") == 0) return Encoding::kUtf8Bom;
  if (raw.size() >= 2 && raw.compare(0, 2, "\xff\xfe") == 0) return Encoding::kUtf16Le;
  if (raw.size() >= 2 && raw.compare(0, 2, "\xfe\xff") == 0) return Encoding::kUtf16Be;
  return Encoding::kBytes;
}

}  // namespace ini

std::string IniTextOf(std::string_view raw) {
  using namespace ini;
  switch (DetectEncoding(raw)) {
    case Encoding::kUtf8Bom:
      return std::string(raw.substr(3));
    case Encoding::kUtf16Le:
      // The mark must be cut off first, or it would become U+FEFF at the start of the text.
      return Utf16ToUtf8(raw.substr(2), false);
    case Encoding::kUtf16Be:
      return Utf16ToUtf8(raw.substr(2), true);
    case Encoding::kBytes:
      break;
  }
  return std::string(raw);
}

}  // namespace lw
