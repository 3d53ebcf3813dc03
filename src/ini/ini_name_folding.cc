#include "ini/ini_name_folding.h"

#include <cstdint>
#include <string_view>

namespace lw {
namespace ini {
namespace {

// A word of eight ASCII bytes with its letters A to Z in lower case. Adding
// 0x3f to a byte below 0x80 sets its high bit from "A" on, adding 0x25 from
// "[" on; neither sum carries into the next byte, so the two differ in that
// bit exactly for the capitals, and that bit shifted to 0x20 lowers them.
uint64_t FoldAsciiWord(uint64_t w) {
  const uint64_t capitals = ((w + kOnes * (0x80 - 'A')) ^ (w + kOnes * (0x80 - 'Z' - 1))) & kHighBits;
  return w | (capitals >> 2);
}

// The upper case of a letter of the blocks the Windows ANSI code pages draw
// on (Latin-1, Latin Extended-A, Greek, Cyrillic); other code points are
// returned unchanged. Windows compares profile names case-insensitively in
// Unicode, so with a Western or Cyrillic code page "ä" finds "Ä"; in UTF-8
// the same letters are multi-byte, hence this table rather than ASCII alone.
// Letters whose case pairs are irregular (dotless i, long s, kra) are left
// alone.
uint32_t UpperCodePoint(uint32_t c) {
  if (c < 0x80) return (c >= 'a' && c <= 'z') ? c - 0x20 : c;
  if (c >= 0xe0 && c <= 0xfe) return c == 0xf7 ? c : c - 0x20;
  if (c == 0xff) return 0x178;
  if (c >= 0x100 && c <= 0x17f) {
    if ((c <= 0x12f) || (c >= 0x132 && c <= 0x137) || (c >= 0x14a && c <= 0x177)) {
      return c & ~1u;  // upper case even, lower case odd
    }
    if ((c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17e)) {
      return (c & 1u) ? c : c - 1;  // upper case odd, lower case even
    }
    return c;
  }
  if (c >= 0x3ac && c <= 0x3ce) {
    if (c == 0x3ac) return 0x386;
    if (c >= 0x3ad && c <= 0x3af) return c - 0x25;
    if (c == 0x3c2) return 0x3a3;  // final sigma
    if (c >= 0x3b1 && c <= 0x3cb) return c - 0x20;
    if (c == 0x3cc) return 0x38c;
    if (c >= 0x3cd) return c - 0x3f;
    return c;
  }
  if (c >= 0x430 && c <= 0x44f) return c - 0x20;
  if (c >= 0x450 && c <= 0x45f) return c - 0x50;
  if ((c >= 0x460 && c <= 0x481) || (c >= 0x48a && c <= 0x4bf) || (c >= 0x4d0 && c <= 0x4ff)) {
    return c & ~1u;
  }
  if (c >= 0x4c1 && c <= 0x4ce) return (c & 1u) ? c : c - 1;
  if (c == 0x4cf) return 0x4c0;
  return c;
}

uint32_t Mix(uint64_t h) {
  h ^= h >> 33;
  h *= 0xff51afd7ed558ccdull;
  h ^= h >> 33;
  h *= 0xc4ceb9fe1a85ec53ull;
  h ^= h >> 33;
  return static_cast<uint32_t>(h);
}

uint64_t FoldedNameHash(std::string_view s) {
  uint64_t h = 1469598103934665603ull;  // FNV-1a over the upper-cased code points
  for (size_t i = 0; i < s.size();) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    if (c < 0x80) {  // ASCII, one byte of one code point: the common case
      h ^= (c >= 'a' && c <= 'z') ? c - 0x20 : c;
      h *= 1099511628211ull;
      ++i;
      continue;
    }
    uint32_t cp = UpperCodePoint(NextCodePoint(s, i));
    do {
      h ^= cp & 0xff;
      h *= 1099511628211ull;
      cp >>= 8;
    } while (cp != 0);
  }
  return h;
}


// IniNamesMatch of equally long names from byte `i` on, read as UTF-8, the
// bytes before it matching and ending a character. Kept out of
// IniNamesMatch, whose ASCII loops mostly decide alone and are then spared
// this part's setup.
[[gnu::noinline]] bool Utf8NamesMatchFrom(std::string_view a, std::string_view b, size_t i) {
  size_t j = i;
  while (i < a.size() && j < b.size()) {
    if (UpperCodePoint(NextCodePoint(a, i)) != UpperCodePoint(NextCodePoint(b, j))) {
      return false;
    }
  }
  return i == a.size() && j == b.size();
}

}  // namespace

uint32_t NextCodePoint(std::string_view s, size_t& i) {
  unsigned char c = static_cast<unsigned char>(s[i]);
  if (c < 0x80) {
    ++i;
    return c;
  }
  size_t len = 0;
  uint32_t cp = 0;
  uint32_t min = 0;
  if ((c & 0xe0) == 0xc0) {
    len = 2, cp = c & 0x1f, min = 0x80;
  } else if ((c & 0xf0) == 0xe0) {
    len = 3, cp = c & 0x0f, min = 0x800;
  } else if ((c & 0xf8) == 0xf0) {
    len = 4, cp = c & 0x07, min = 0x10000;
  }
  if (len == 0 || i + len > s.size()) {
    ++i;
    return kStrayByte + c;
  }
  for (size_t k = 1; k < len; ++k) {
    unsigned char t = static_cast<unsigned char>(s[i + k]);
    if ((t & 0xc0) != 0x80) {
      ++i;
      return kStrayByte + c;
    }
    cp = (cp << 6) | (t & 0x3f);
  }
  if (cp < min || cp > 0x10ffff || (cp >= 0xd800 && cp <= 0xdfff)) {
    ++i;
    return kStrayByte + c;
  }
  i += len;
  return cp;
}

uint32_t SectionHash(std::string_view name) { return Mix(FoldedNameHash(name)); }

uint32_t KeyHash(std::string_view name) { return Mix(FoldedNameHash(name) + 0x9e3779b97f4a7c15ull); }

}  // namespace ini

bool IniNamesMatch(std::string_view a, std::string_view b) {
  using namespace ini;
  // A letter and its other case take as many bytes (both ASCII, or both
  // two-byte characters), and every other character only matches itself.
  if (a.size() != b.size()) return false;
  // The ASCII part eight bytes at a time while both words are ASCII, then a
  // byte at a time; from the first other byte on, both names are at the
  // start of a character and are read as UTF-8.
  const size_t n = a.size();
  size_t i = 0;
  for (; i + 8 <= n; i += 8) {
    const uint64_t x = LoadWord(a.data() + i);
    const uint64_t y = LoadWord(b.data() + i);
    if (((x | y) & kHighBits) != 0) break;
    if (x != y && FoldAsciiWord(x) != FoldAsciiWord(y)) return false;
  }
  if (i < n && i >= 8 && i + 8 > n) {
    // All words were ASCII: the last bytes as one word that overlaps the
    // ones compared already.
    const uint64_t x = LoadWord(a.data() + n - 8);
    const uint64_t y = LoadWord(b.data() + n - 8);
    if (((x | y) & kHighBits) == 0) return x == y || FoldAsciiWord(x) == FoldAsciiWord(y);
  }
  for (; i < n; ++i) {
    const unsigned char x = static_cast<unsigned char>(a[i]);
    const unsigned char y = static_cast<unsigned char>(b[i]);
    if ((x | y) >= 0x80) return Utf8NamesMatchFrom(a, b, i);
    if (x != y && ((x | 0x20) != (y | 0x20) || (x | 0x20) < 'a' || (x | 0x20) > 'z')) return false;
  }
  return true;
}

}  // namespace lw
