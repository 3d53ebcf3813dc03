#include "platform/posix/ini_file.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <limits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "platform/file_text.h"
#include "platform/profile.h"

// Parsing rules, and where they come from.
//
// Windows is the reference; where its behaviour is measured and Wine's
// differs, Windows wins (the published tests of GetPrivateProfileString on
// Windows 10 are the record of it). Wine 8 is the oracle for the rest.
//
//  - Lines end at CR or LF, in any mix. Spaces, tabs, vertical tabs, form
//    feeds and Ctrl-Z (the DOS end-of-file mark) around a line, a section
//    name, a key and a value are dropped.
//  - A line whose first character is ";" is a comment. Windows never finds
//    it, not even by asking for the key ";name" (Wine does find it).
//  - "[" opens a section; its name ends at the first "]" (Windows; Wine takes
//    the last one), or at the end of the line when there is no "]" (Windows;
//    Wine makes such a line a key without "="). Text after the "]" is ignored.
//  - Lines before the first section belong to no section and are never found;
//    "[]" opens a section whose name is empty (Windows; Wine does the
//    opposite).
//  - Any other line is a key: its name is the text before the first "=", its
//    value the text after it. A line without "=" is a key without value; as
//    the first of its name it hides a later "name=value" (Wine; Windows is not
//    measured), and its lookup gives an empty text.
//  - Only the first section of a name counts; a later one with the same name
//    is never searched. In a section, the first key of a name wins.
//  - A NUL byte ends the name or value that holds it, as the C strings of the
//    Windows call do (Wine measured the same).
//  - A UTF-8 byte order mark is dropped; UTF-16 files with their byte order
//    mark, or without one (told by their zero bytes, platform/file_text.h),
//    are read as UTF-8 text. Windows reads neither of these (it only
//    knows its ANSI code page and UTF-16LE), but here the code page is UTF-8,
//    so reading them is the natural counterpart of its rule.
//  - The lookup arguments lose their leading and trailing spaces only; a tab
//    in an argument is part of the name (Windows; Wine strips tabs too).
//  - A value in one pair of matching quotes loses them, and is then cut to
//    2047 bytes. (Wine cuts before dropping the closing quote, so a quoted
//    value of exactly 2047 bytes loses its last byte there.) A cut never
//    splits a UTF-8 encoded character: the partial character is left out.

namespace lw {
namespace {

constexpr uint32_t kNoRecord = 0;

// Space, tab, LF, vertical tab, form feed, CR and Ctrl-Z, as bits of one
// mask: a blank test is a shift, not seven comparisons.
constexpr uint64_t kBlankBits = uint64_t{1} << ' ' | uint64_t{1} << '\t' | uint64_t{1} << '\n' |
                                uint64_t{1} << '\v' | uint64_t{1} << '\f' | uint64_t{1} << '\r' |
                                uint64_t{1} << 0x1a;

bool IsBlank(unsigned char c) { return c <= ' ' && ((kBlankBits >> c) & 1) != 0; }

std::string_view TrimBlanks(std::string_view s) {
  size_t b = 0;
  size_t e = s.size();
  while (b < e && IsBlank(static_cast<unsigned char>(s[b]))) ++b;
  while (e > b && IsBlank(static_cast<unsigned char>(s[e - 1]))) --e;
  return s.substr(b, e - b);
}

constexpr uint64_t kOnes = 0x0101010101010101ull;
constexpr uint64_t kHighBits = 0x8080808080808080ull;

// Eight bytes of a name as one word (any byte order will do for comparing).
uint64_t LoadWord(const char* p) {
  uint64_t w;
  std::memcpy(&w, p, sizeof w);
  return w;
}

// A blank that does not end a line.
bool IsLineBlank(unsigned char c) { return IsBlank(c) && c != '\r' && c != '\n'; }

std::string_view TrimTrailingBlanks(std::string_view s) {
  size_t e = s.size();
  while (e > 0 && IsBlank(static_cast<unsigned char>(s[e - 1]))) --e;
  return s.substr(0, e);
}

// True when one of the eight bytes of `w` is zero: subtracting one from a
// zero byte borrows into its high bit, which was clear.
bool HasZeroByte(uint64_t w) { return ((w - kOnes) & ~w & kHighBits) != 0; }

// A lookup argument: cut at a NUL (the Windows call sees a C string), then
// stripped of spaces only. The names asked for are short and seldom hold a
// NUL: it is looked for a word at a time (the last word overlapping the one
// before), a byte at a time only in a word that holds one.
std::string_view TrimArgument(std::string_view s) {
  size_t i = 0;
  const size_t n = s.size();
  if (n >= 8) {
    for (; i + 8 <= n && !HasZeroByte(LoadWord(s.data() + i)); i += 8) {
    }
    if (i + 8 > n) i = HasZeroByte(LoadWord(s.data() + n - 8)) ? n - 8 : n;
  }
  for (; i < n; ++i) {
    if (s[i] == '\0') {
      s = s.substr(0, i);
      break;
    }
  }
  size_t b = 0;
  size_t e = s.size();
  while (b < e && s[b] == ' ') ++b;
  while (e > b && s[e - 1] == ' ') --e;
  return s.substr(b, e - b);
}

// Where a line's first "=" and its end are.
struct LineMarks {
  size_t eq;   // offset of the first "=" before the end; npos when none
  size_t end;  // offset of the CR or LF that ends the line, or `size`
};

// The marks of the line at `pos` of text[0, size). Bytes up to `readable`
// (at least `size`) may be loaded, though they are not part of the text.
// A loop over the bytes, or a library call per byte kind (memchr), was most
// of the cost of reading a job's sections: with SSE2 (every x86-64 has it),
// sixteen bytes are compared at once with the three bytes looked for, and
// each comparison's mask gives the first hit; the bytes that no full block
// covers, or all of them elsewhere, go through the plain loop.
inline LineMarks FindLineMarks(const char* text, size_t pos, size_t size, size_t readable) {
  size_t eq = std::string_view::npos;
#if defined(__SSE2__)
  const __m128i cr = _mm_set1_epi8('\r');
  const __m128i lf = _mm_set1_epi8('\n');
  const __m128i is = _mm_set1_epi8('=');
  for (; pos < size && pos + 16 <= readable; pos += 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + pos));
    const unsigned ends = static_cast<unsigned>(
        _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(v, cr), _mm_cmpeq_epi8(v, lf))));
    const unsigned eqs = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, is)));
    if (eq == std::string_view::npos && eqs != 0) {
      eq = pos + static_cast<size_t>(std::countr_zero(eqs));
    }
    if (ends != 0) {
      // Past `size` only when the text ends without a line end (the bytes
      // beyond are no text). An "=" found after the end is another line's.
      const size_t end = std::min(pos + static_cast<size_t>(std::countr_zero(ends)), size);
      return LineMarks{eq < end ? eq : std::string_view::npos, end};
    }
  }
  if (pos >= size) return LineMarks{eq < size ? eq : std::string_view::npos, size};
#else
  (void)readable;
#endif
  for (; pos < size; ++pos) {
    const char c = text[pos];
    if (c == '\r' || c == '\n') break;
    if (c == '=' && eq == std::string_view::npos) eq = pos;
  }
  return LineMarks{eq, pos};
}

std::string_view CutAtNul(std::string_view s) {
  size_t nul = s.find('\0');
  return nul == std::string_view::npos ? s : s.substr(0, nul);
}

// A word of eight ASCII bytes with its letters A to Z in lower case. Adding
// 0x3f to a byte below 0x80 sets its high bit from "A" on, adding 0x25 from
// "[" on; neither sum carries into the next byte, so the two differ in that
// bit exactly for the capitals, and that bit shifted to 0x20 lowers them.
uint64_t FoldAsciiWord(uint64_t w) {
  const uint64_t capitals = ((w + kOnes * (0x80 - 'A')) ^ (w + kOnes * (0x80 - 'Z' - 1))) & kHighBits;
  return w | (capitals >> 2);
}

// Code points that are not valid UTF-8 are kept apart from every real one:
// a stray byte b becomes kStrayByte + b and never changes case.
constexpr uint32_t kStrayByte = 0x110000;

// Decodes one UTF-8 character at s[i], advancing i. Invalid or overlong
// sequences give the stray first byte.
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

uint32_t SectionHash(std::string_view name) { return Mix(FoldedNameHash(name)); }

uint32_t KeyHash(std::string_view name) { return Mix(FoldedNameHash(name) + 0x9e3779b97f4a7c15ull); }

// A byte of a name as the signature keeps it: ASCII with the letter case bit
// set; any other byte as 0x80, since a letter's other case may be written
// with other bytes.
uint32_t SigByte(unsigned char c) { return c < 0x80 ? (c | 0x20u) : 0x80u; }

// Names that match (IniNamesMatch) have the same signature: their length
// (matching names are equally long) and their first and last byte, folded.
// Other names mostly differ in it, so comparing signatures first spares most
// full comparisons. (A length beyond 16 bits may wrap: signatures may then
// be equal for names that differ, never the reverse.)
uint32_t NameSig(std::string_view name) {
  if (name.empty()) return 0;
  return static_cast<uint32_t>(name.size()) << 16 |
         SigByte(static_cast<unsigned char>(name.front())) << 8 |
         SigByte(static_cast<unsigned char>(name.back()));
}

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
  size_t n = units.size() / 2;
  for (size_t i = 0; i < n; ++i) {
    uint32_t u = unit(2 * i);
    if (u >= 0xd800 && u <= 0xdbff && i + 1 < n) {
      uint32_t low = unit(2 * (i + 1));
      if (low >= 0xdc00 && low <= 0xdfff) {
        AppendUtf8(out, 0x10000 + ((u - 0xd800) << 10) + (low - 0xdc00));
        ++i;
        continue;
      }
    }
    if (u >= 0xd800 && u <= 0xdfff) u = 0xfffd;
    AppendUtf8(out, u);
  }
  return out;
}

enum class Encoding { kBytes, kUtf8Bom, kUtf16Le, kUtf16Be, kUtf16LeNoMark, kUtf16BeNoMark };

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

// `value` cut to at most `max` bytes without splitting a UTF-8 character.
std::string_view CutValue(std::string_view value, size_t max) {
  if (value.size() <= max) return value;
  // Find the start of the character that holds byte `max`; when it is a
  // well-formed multi-byte character begun before the cut, cut before it.
  size_t start = max;
  while (start > 0 && max - start < 3 &&
         (static_cast<unsigned char>(value[start]) & 0xc0) == 0x80) {
    --start;
  }
  if (start < max) {
    size_t i = start;
    uint32_t cp = NextCodePoint(value, i);
    if (cp < kStrayByte && i > max) return value.substr(0, start);
  }
  return value.substr(0, max);
}

// Grows `slots` to hold `count` records at most half full (and makes its
// first table). `hash_of(i)` is the stored hash of record i.
template <typename HashOf>
void Reserve(std::vector<uint32_t>& slots, size_t count, HashOf hash_of) {
  if (!slots.empty() && count * 2 <= slots.size()) return;
  size_t size = 64;
  while (size < count * 2) size *= 2;
  std::vector<uint32_t> grown(size, kNoRecord);
  for (uint32_t ref : slots) {
    if (ref == kNoRecord) continue;
    size_t at = hash_of(ref - 1) & (size - 1);
    while (grown[at] != kNoRecord) at = (at + 1) & (size - 1);
    grown[at] = ref;
  }
  slots.swap(grown);
}

void Insert(std::vector<uint32_t>& slots, uint32_t hash, size_t index) {
  size_t mask = slots.size() - 1;
  size_t at = hash & mask;
  while (slots[at] != kNoRecord) at = (at + 1) & mask;
  slots[at] = static_cast<uint32_t>(index + 1);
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

bool IniNamesMatch(std::string_view a, std::string_view b) {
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

std::string IniTextOf(std::string_view raw) {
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

IniFile::IniFile(std::string raw) : raw_(std::move(raw)) {
  // Offsets are 32-bit; a larger file is no INI file and gives no values.
  if (raw_.size() >= std::numeric_limits<uint32_t>::max()) return;
  switch (DetectEncoding(raw_)) {
    case Encoding::kUtf8Bom:
      text_start_ = 3;
      break;
    case Encoding::kUtf16Le:
    case Encoding::kUtf16Be:
    case Encoding::kUtf16LeNoMark:
    case Encoding::kUtf16BeNoMark:
      decoded_ = IniTextOf(raw_);
      uses_decoded_ = true;
      if (decoded_.size() >= std::numeric_limits<uint32_t>::max()) return;
      break;
    case Encoding::kBytes:
      break;
  }
  Parse();
}

std::string_view IniFile::text_view() const {
  if (uses_decoded_) return decoded_;
  return std::string_view(raw_).substr(text_start_);
}

template <typename Visit>
void IniFile::ForEachKeyLine(std::string_view text, size_t begin, size_t end, Visit visit) {
  const char* const t = text.data();
  // Most files hold no NUL at all: one look at the whole body spares one
  // per line.
  const bool has_nul = std::memchr(t + begin, '\0', end - begin) != nullptr;
  size_t pos = begin;
  for (;;) {
    // Blanks before a line's first character, and empty lines, in one go
    // (line ends are blanks too).
    while (pos < end && IsBlank(static_cast<unsigned char>(t[pos]))) ++pos;
    if (pos == end) return;
    const LineMarks marks = FindLineMarks(t, pos, end, text.size());
    // A body holds no header line (each one ends a body), so a line is a
    // comment or a key.
    if (t[pos] != ';') {
      KeyLine k;
      if (marks.eq == std::string_view::npos) {
        k.name = TrimTrailingBlanks(text.substr(pos, marks.end - pos));
      } else {
        k.name = TrimTrailingBlanks(text.substr(pos, marks.eq - pos));
        k.value = TrimBlanks(text.substr(marks.eq + 1, marks.end - marks.eq - 1));
        k.has_value = true;
      }
      if (has_nul) {
        k.name = CutAtNul(k.name);
        k.value = CutAtNul(k.value);
      }
      k.sig = NameSig(k.name);
      if (visit(static_cast<const KeyLine&>(k))) return;
    }
    pos = marks.end;
  }
}

void IniFile::Parse() {
  const std::string_view text = text_view();
  // Only header lines make the index: a line whose first character after
  // blanks is "[". So the parse looks for "[" alone (memchr, a library call
  // for a whole section of a job file, whose values seldom hold a "["), and
  // takes one as a header when only blanks stand before it on its line. The
  // look back stops at the first other byte, and a run of blanks comes
  // before one "[" at most, so the parse stays linear.
  int64_t current = -1;  // the section whose body is open; -1 for none
  size_t pos = 0;
  while (pos < text.size()) {
    const void* hit = std::memchr(text.data() + pos, '[', text.size() - pos);
    if (hit == nullptr) break;
    const size_t at = static_cast<size_t>(static_cast<const char*>(hit) - text.data());
    size_t line_start = at;
    while (line_start > 0 && IsLineBlank(static_cast<unsigned char>(text[line_start - 1]))) {
      --line_start;
    }
    if (line_start > 0 && text[line_start - 1] != '\r' && text[line_start - 1] != '\n') {
      pos = at + 1;  // a "[" inside a line
      continue;
    }
    const size_t end = FindLineMarks(text.data(), at, text.size(), text.size()).end;
    pos = end;
    // The body of the open section ends where this header's line starts
    // (only blanks stand between, which no reader keeps).
    if (current >= 0) sections_[static_cast<size_t>(current)].body_end = static_cast<uint32_t>(at);

    std::string_view name = text.substr(at + 1, end - at - 1);
    const void* close = std::memchr(name.data(), ']', name.size());
    if (close != nullptr) {
      name = name.substr(0, static_cast<size_t>(static_cast<const char*>(close) - name.data()));
    }
    name = CutAtNul(TrimBlanks(name));
    const uint32_t hash = SectionHash(name);
    // Keys of a repeated section go nowhere: only the first of a name is
    // ever searched.
    if (FindSection(name, hash) >= 0) {
      current = -1;
    } else {
      current = static_cast<int64_t>(sections_.size());
      AddSection(Span{static_cast<uint32_t>(name.data() - text.data()),
                      static_cast<uint32_t>(name.size())},
                 hash, static_cast<uint32_t>(end));
    }
  }
}

int64_t IniFile::FindSection(std::string_view name, uint32_t hash) const {
  if (section_slots_.empty()) return -1;
  size_t mask = section_slots_.size() - 1;
  for (size_t at = hash & mask; section_slots_[at] != kNoRecord; at = (at + 1) & mask) {
    uint32_t index = section_slots_[at] - 1;
    const SectionRecord& s = sections_[index];
    if (s.hash == hash && IniNamesMatch(View(s.name), name)) return index;
  }
  return -1;
}

void IniFile::AddSection(Span name, uint32_t hash, uint32_t body_begin) {
  Reserve(section_slots_, sections_.size() + 1,
          [this](uint32_t i) { return sections_[i].hash; });
  const uint32_t body_end = static_cast<uint32_t>(text_view().size());
  sections_.push_back(SectionRecord{name, hash, body_begin, body_end});
  Insert(section_slots_, hash, sections_.size() - 1);
}

std::vector<std::string> IniFile::SectionNames() const {
  std::vector<std::string> names;
  names.reserve(sections_.size());
  for (const SectionRecord& rec : sections_) names.emplace_back(View(rec.name));
  return names;
}

std::vector<std::string> IniFile::KeyNames(std::string_view section) const {
  return IniSection(*this, section).KeyNames();
}

size_t IniFile::key_count() const {
  size_t count = 0;
  for (const SectionRecord& rec : sections_) {
    IniSection keys;
    keys.Read(text_view(), rec.body_begin, rec.body_end);
    count += keys.keys_.size();
  }
  return count;
}

int64_t IniFile::SectionIndex(std::string_view section) const {
  section = TrimArgument(section);
  return FindSection(section, SectionHash(section));
}

std::string IniFile::LookupValue(std::string_view value) {
  if (value.size() >= 2 && (value[0] == '"' || value[0] == '\'') && value.back() == value[0]) {
    value = value.substr(1, value.size() - 2);
  }
  return std::string(CutValue(value, Profile::kMaxValue));
}

std::string IniFile::Lookup(std::string_view section, std::string_view key) const {
  key = TrimArgument(key);
  const int64_t s = SectionIndex(section);
  if (s < 0) return std::string();
  const uint32_t sig = NameSig(key);
  std::string value;
  // The first line of the name decides, with or without a value.
  const SectionRecord& rec = sections_[static_cast<size_t>(s)];
  ForEachKeyLine(text_view(), rec.body_begin, rec.body_end, [&](const KeyLine& k) {
    if (k.sig != sig || !IniNamesMatch(k.name, key)) return false;
    if (k.has_value) value = LookupValue(k.value);
    return true;
  });
  return value;
}

IniSection::IniSection(const IniFile& file, std::string_view section) {
  const int64_t s = file.SectionIndex(section);
  if (s < 0) return;
  const IniFile::SectionRecord& rec = file.sections_[static_cast<size_t>(s)];
  Read(file.text_view(), rec.body_begin, rec.body_end);
}

void IniSection::Read(std::string_view text, size_t begin, size_t end) {
  // Room for a job section's keys in one allocation, without holding much
  // more than a big section needs.
  keys_.reserve(std::min<size_t>((end - begin) / 16 + 1, 1024));
  // A repeated name is found by comparing with the keys kept so far while
  // they are few (their signatures tell most names apart at once); from
  // kFew keys on, through a table of their name hashes, so that a big
  // section is read in linear time.
  constexpr size_t kFew = 32;
  std::vector<uint32_t> slots;   // key index + 1, by KeyHash; 0 = free
  std::vector<uint32_t> hashes;  // KeyHash of each kept key, once there is a table
  auto add_hashed = [&](size_t index, uint32_t hash) {
    hashes.push_back(hash);
    Reserve(slots, hashes.size(), [&](uint32_t i) { return hashes[i]; });
    Insert(slots, hash, index);
  };
  // One bit per signature kept while the keys are few (a bit chosen by the
  // signature's top bits after a multiply): a name whose bit is clear is new
  // without comparing it with any.
  uint64_t sig_bits = 0;
  IniFile::ForEachKeyLine(text, begin, end, [&](const IniFile::KeyLine& k) {
    if (keys_.size() < kFew) {
      const uint64_t bit = uint64_t{1} << ((k.sig * 0x9e3779b9u) >> 26);
      if ((sig_bits & bit) != 0) {
        for (const IniFile::KeyLine& kept : keys_) {
          if (kept.sig == k.sig && IniNamesMatch(kept.name, k.name)) return false;
        }
      }
      sig_bits |= bit;
      keys_.push_back(k);
      if (keys_.size() == kFew) {
        for (size_t i = 0; i < keys_.size(); ++i) add_hashed(i, KeyHash(keys_[i].name));
      }
      return false;
    }
    const uint32_t hash = KeyHash(k.name);
    const size_t mask = slots.size() - 1;
    for (size_t at = hash & mask; slots[at] != kNoRecord; at = (at + 1) & mask) {
      const uint32_t i = slots[at] - 1;
      if (hashes[i] == hash && IniNamesMatch(keys_[i].name, k.name)) return false;
    }
    keys_.push_back(k);
    add_hashed(keys_.size() - 1, hash);
    return false;
  });
}

std::string IniSection::Lookup(std::string_view key) const {
  key = TrimArgument(key);
  const uint32_t sig = NameSig(key);
  for (const IniFile::KeyLine& k : keys_) {
    if (k.sig != sig || !IniNamesMatch(k.name, key)) continue;
    return k.has_value ? IniFile::LookupValue(k.value) : std::string();
  }
  return std::string();
}

std::vector<std::string> IniSection::KeyNames() const {
  std::vector<std::string> names;
  names.reserve(keys_.size());
  for (const IniFile::KeyLine& k : keys_) {
    if (k.has_value) names.emplace_back(k.name);
  }
  return names;
}

}  // namespace lw
