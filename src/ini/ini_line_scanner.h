#ifndef LW_INI_INI_LINE_SCANNER_H_
#define LW_INI_INI_LINE_SCANNER_H_

// The INI reader's scanning of text: blanks, where a line's "=" and end
// are, and the key lines of a section's body, split into name and value
// (the rules are listed in ini_file.cc). Inline: these are the inner loops
// of reading a job.

#include <bit>
#include <cstdint>
#include <cstring>
#include <string_view>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "ini/ini_name_folding.h"

namespace lw {
namespace ini {

// Space, tab, LF, vertical tab, form feed, CR and Ctrl-Z, as bits of one
// mask: a blank test is a shift, not seven comparisons.
constexpr uint64_t kBlankBits = uint64_t{1} << ' ' | uint64_t{1} << '\t' | uint64_t{1} << '\n' |
                                uint64_t{1} << '\v' | uint64_t{1} << '\f' | uint64_t{1} << '\r' |
                                uint64_t{1} << 0x1a;

inline bool IsBlank(unsigned char c) { return c <= ' ' && ((kBlankBits >> c) & 1) != 0; }

inline std::string_view TrimBlanks(std::string_view s) {
  size_t b = 0;
  size_t e = s.size();
  while (b < e && IsBlank(static_cast<unsigned char>(s[b]))) ++b;
  while (e > b && IsBlank(static_cast<unsigned char>(s[e - 1]))) --e;
  return s.substr(b, e - b);
}

// A blank that does not end a line.
inline bool IsLineBlank(unsigned char c) { return IsBlank(c) && c != '\r' && c != '\n'; }

inline std::string_view TrimTrailingBlanks(std::string_view s) {
  size_t e = s.size();
  while (e > 0 && IsBlank(static_cast<unsigned char>(s[e - 1]))) --e;
  return s.substr(0, e);
}

// A lookup argument: cut at a NUL (the Windows call sees a C string), then
// stripped of spaces only.
std::string_view TrimArgument(std::string_view s);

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

inline std::string_view CutAtNul(std::string_view s) {
  size_t nul = s.find('\0');
  return nul == std::string_view::npos ? s : s.substr(0, nul);
}

// What a key line holds.
struct KeyLine {
  std::string_view name;
  std::string_view value;
  uint32_t sig = 0;  // NameSig(name): equal for names that match
  bool has_value = false;
};

// Calls `visit(const KeyLine&)` for each key line of the section body
// text[begin, end), in file order, until it returns true.
template <typename Visit>
void ForEachKeyLine(std::string_view text, size_t begin, size_t end, Visit visit) {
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

}  // namespace ini
}  // namespace lw

#endif  // LW_INI_INI_LINE_SCANNER_H_
