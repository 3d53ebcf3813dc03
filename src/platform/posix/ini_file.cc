#include "platform/posix/ini_file.h"

#include <algorithm>
#include <cstring>
#include <limits>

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
//    mark are read as UTF-8 text. Windows reads neither of these (it only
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

bool IsBlank(unsigned char c) {
  return c == ' ' || c == '\t' || c == '\v' || c == '\f' || c == 0x1a || c == '\r' ||
         c == '\n';
}

std::string_view TrimBlanks(std::string_view s) {
  size_t b = 0;
  size_t e = s.size();
  while (b < e && IsBlank(static_cast<unsigned char>(s[b]))) ++b;
  while (e > b && IsBlank(static_cast<unsigned char>(s[e - 1]))) --e;
  return s.substr(b, e - b);
}

// A lookup argument: cut at a NUL (the Windows call sees a C string), then
// stripped of spaces only.
std::string_view TrimArgument(std::string_view s) {
  size_t nul = s.find('\0');
  if (nul != std::string_view::npos) s = s.substr(0, nul);
  size_t b = 0;
  size_t e = s.size();
  while (b < e && s[b] == ' ') ++b;
  while (e > b && s[e - 1] == ' ') --e;
  return s.substr(b, e - b);
}

// How many times `c` occurs in `text` (memchr is many times faster than a
// loop over the bytes).
size_t CountByte(std::string_view text, char c) {
  size_t count = 0;
  const char* p = text.data();
  const char* end = p + text.size();
  while (p != end) {
    const void* hit = std::memchr(p, c, static_cast<size_t>(end - p));
    if (hit == nullptr) break;
    ++count;
    p = static_cast<const char*>(hit) + 1;
  }
  return count;
}

// The offset of the CR or LF that ends the line at `pos`, or the text's size.
// A loop over the bytes (or find_first_of, which costs a library call per
// byte) was most of the time of parsing a big job. memchr is much faster,
// but finds one byte only: the LF is looked for in a window of a line's
// usual length, and then a CR before it, so that a file whose lines end
// with CR alone costs no more than one window per line.
size_t LineEnd(std::string_view text, size_t pos) {
  constexpr size_t kWindow = 256;
  const char* p = text.data() + pos;
  const char* end = text.data() + text.size();
  while (p != end) {
    const size_t span = std::min(kWindow, static_cast<size_t>(end - p));
    const void* lf = std::memchr(p, '\n', span);
    const size_t before = lf ? static_cast<size_t>(static_cast<const char*>(lf) - p) : span;
    const void* cr = std::memchr(p, '\r', before);
    if (cr != nullptr) return static_cast<size_t>(static_cast<const char*>(cr) - text.data());
    if (lf != nullptr) return static_cast<size_t>(static_cast<const char*>(lf) - text.data());
    p += span;
  }
  return text.size();
}

std::string_view CutAtNul(std::string_view s) {
  size_t nul = s.find('\0');
  return nul == std::string_view::npos ? s : s.substr(0, nul);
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

// The tag a key record keeps of its name's hash.
uint16_t KeyTag(uint32_t hash) { return static_cast<uint16_t>(hash >> 16); }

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

enum class Encoding { kBytes, kUtf8Bom, kUtf16Le, kUtf16Be };

Encoding DetectEncoding(std::string_view raw) {
  if (raw.size() >= 3 && raw.compare(0, 3, "\xef\xbb\xbf") == 0) return Encoding::kUtf8Bom;
  if (raw.size() >= 2 && raw.compare(0, 2, "\xff\xfe") == 0) return Encoding::kUtf16Le;
  if (raw.size() >= 2 && raw.compare(0, 2, "\xfe\xff") == 0) return Encoding::kUtf16Be;
  return Encoding::kBytes;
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

}  // namespace

bool IniNamesMatch(std::string_view a, std::string_view b) {
  // A letter and its other case take as many bytes (both ASCII, or both
  // two-byte characters), and every other character only matches itself.
  if (a.size() != b.size()) return false;
  // The ASCII part, a byte at a time; from the first other byte on, both
  // names are at the start of a character and are read as UTF-8.
  size_t i = 0;
  for (; i < a.size(); ++i) {
    const unsigned char x = static_cast<unsigned char>(a[i]);
    const unsigned char y = static_cast<unsigned char>(b[i]);
    if ((x | y) >= 0x80) break;
    if (x != y && ((x | 0x20) != (y | 0x20) || (x | 0x20) < 'a' || (x | 0x20) > 'z')) return false;
  }
  size_t j = i;
  while (i < a.size() && j < b.size()) {
    if (UpperCodePoint(NextCodePoint(a, i)) != UpperCodePoint(NextCodePoint(b, j))) {
      return false;
    }
  }
  return i == a.size() && j == b.size();
}

std::string IniTextOf(std::string_view raw) {
  switch (DetectEncoding(raw)) {
    case Encoding::kUtf8Bom:
      return std::string(raw.substr(3));
    case Encoding::kUtf16Le:
      return Utf16ToUtf8(raw.substr(2), false);
    case Encoding::kUtf16Be:
      return Utf16ToUtf8(raw.substr(2), true);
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

IniFile::KeyLine IniFile::SplitKeyLine(std::string_view text, size_t off) {
  return SplitLine(TrimBlanks(text.substr(off, LineEnd(text, off) - off)));
}

IniFile::KeyLine IniFile::SplitLine(std::string_view line) {
  KeyLine k;
  k.name = line;
  const void* eq = std::memchr(line.data(), '=', line.size());
  if (eq != nullptr) {
    const size_t at = static_cast<size_t>(static_cast<const char*>(eq) - line.data());
    k.name = TrimBlanks(line.substr(0, at));
    k.value = TrimBlanks(line.substr(at + 1));
    k.has_value = true;
  }
  if (std::memchr(line.data(), '\0', line.size()) != nullptr) {
    k.name = CutAtNul(k.name);
    k.value = CutAtNul(k.value);
  }
  return k;
}

void IniFile::Parse() {
  const std::string_view text = text_view();
  auto span_of = [&](std::string_view piece) {
    return Span{static_cast<uint32_t>(piece.data() - text.data()),
                static_cast<uint32_t>(piece.size())};
  };
  // Every line may be a key: room for all of them up front spares the
  // regrowing of a big file's index (pages never written are never resident).
  size_t lines = std::max(CountByte(text, '\n'), CountByte(text, '\r')) + 1;
  key_lines_.reserve(lines);
  key_tags_.reserve(lines);

  // The names of the current section's keys, only while it is parsed, to
  // drop a repeated name: a table of key record index + 1 and their full
  // hashes. Sized by the largest section, emptied slot by slot.
  std::vector<uint32_t> seen(64, kNoRecord);
  std::vector<uint32_t> seen_hashes;
  auto forget_section = [&](int64_t current) {
    if (current < 0) return;
    const SectionRecord& s = sections_[static_cast<size_t>(current)];
    const size_t mask = seen.size() - 1;
    for (uint32_t i = s.first_key; i < s.end_key; ++i) {
      size_t at = seen_hashes[i - s.first_key] & mask;
      while (seen[at] != i + 1) at = (at + 1) & mask;
      seen[at] = kNoRecord;
    }
    seen_hashes.clear();
  };

  // The section that keys go to: none before the first section, and none in
  // a repeated section (only the first of a name is ever searched).
  int64_t current = -1;
  size_t pos = 0;
  while (pos < text.size()) {
    const size_t end = LineEnd(text, pos);
    std::string_view line = TrimBlanks(text.substr(pos, end - pos));
    pos = end + 1;
    if (line.empty() || line[0] == ';') continue;

    if (line[0] == '[') {
      std::string_view name = line.substr(1);
      size_t close = name.find(']');
      if (close != std::string_view::npos) name = name.substr(0, close);
      name = CutAtNul(TrimBlanks(name));
      uint32_t hash = SectionHash(name);
      forget_section(current);
      if (FindSection(name, hash) >= 0) {
        current = -1;
      } else {
        current = static_cast<int64_t>(sections_.size());
        AddSection(span_of(name), hash);
      }
      continue;
    }

    if (current < 0) continue;
    const size_t line_off = static_cast<size_t>(line.data() - text.data());
    const std::string_view name = SplitLine(line).name;
    const uint32_t hash = KeyHash(name);
    SectionRecord& s = sections_[static_cast<size_t>(current)];
    size_t mask = seen.size() - 1;
    bool repeated = false;
    size_t at = hash & mask;
    for (; seen[at] != kNoRecord; at = (at + 1) & mask) {
      uint32_t i = seen[at] - 1;
      if (seen_hashes[i - s.first_key] == hash &&
          IniNamesMatch(SplitKeyLine(text, key_lines_[i]).name, name)) {
        repeated = true;
        break;
      }
    }
    if (repeated) continue;
    const uint32_t index = static_cast<uint32_t>(key_lines_.size());
    key_lines_.push_back(static_cast<uint32_t>(line_off));
    key_tags_.push_back(KeyTag(hash));
    seen_hashes.push_back(hash);
    s.end_key = index + 1;
    seen[at] = index + 1;
    Reserve(seen, seen_hashes.size() + 1,
            [&](uint32_t i) { return seen_hashes[i - s.first_key]; });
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

void IniFile::AddSection(Span name, uint32_t hash) {
  Reserve(section_slots_, sections_.size() + 1,
          [this](uint32_t i) { return sections_[i].hash; });
  const uint32_t first = static_cast<uint32_t>(key_lines_.size());
  sections_.push_back(SectionRecord{name, hash, first, first});
  Insert(section_slots_, hash, sections_.size() - 1);
}

std::vector<std::string> IniFile::SectionNames() const {
  std::vector<std::string> names;
  names.reserve(sections_.size());
  for (const SectionRecord& rec : sections_) names.emplace_back(View(rec.name));
  return names;
}

std::vector<std::string> IniFile::KeyNames(std::string_view section) const {
  std::vector<std::string> names;
  int64_t s = SectionIndex(section);
  if (s < 0) return names;
  const SectionRecord& rec = sections_[static_cast<size_t>(s)];
  const std::string_view text = text_view();
  for (uint32_t i = rec.first_key; i < rec.end_key; ++i) {
    KeyLine k = SplitKeyLine(text, key_lines_[i]);
    if (k.has_value) names.emplace_back(k.name);
  }
  return names;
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
  int64_t s = SectionIndex(section);
  if (s < 0) return std::string();
  const SectionRecord& rec = sections_[static_cast<size_t>(s)];
  const uint16_t tag = KeyTag(KeyHash(key));
  const std::string_view text = text_view();
  for (uint32_t i = rec.first_key; i < rec.end_key; ++i) {
    if (key_tags_[i] != tag) continue;
    KeyLine k = SplitKeyLine(text, key_lines_[i]);
    if (!IniNamesMatch(k.name, key)) continue;
    return k.has_value ? LookupValue(k.value) : std::string();
  }
  return std::string();
}

IniSection::IniSection(const IniFile& file, std::string_view section) {
  const int64_t s = file.SectionIndex(section);
  if (s < 0) return;
  const IniFile::SectionRecord& rec = file.sections_[static_cast<size_t>(s)];
  const std::string_view text = file.text_view();
  keys_.reserve(rec.end_key - rec.first_key);
  for (uint32_t i = rec.first_key; i < rec.end_key; ++i) {
    keys_.push_back(IniFile::SplitKeyLine(text, file.key_lines_[i]));
  }
}

std::string IniSection::Lookup(std::string_view key) const {
  key = TrimArgument(key);
  for (const IniFile::KeyLine& k : keys_) {
    if (k.name.size() != key.size() || !IniNamesMatch(k.name, key)) continue;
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
