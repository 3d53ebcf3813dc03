#include "ini/ini_line_scanner.h"

#include <cstdint>
#include <string_view>

namespace lw {
namespace ini {
namespace {

// True when one of the eight bytes of `w` is zero: subtracting one from a
// zero byte borrows into its high bit, which was clear.
bool HasZeroByte(uint64_t w) { return ((w - kOnes) & ~w & kHighBits) != 0; }

}  // namespace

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

}  // namespace ini
}  // namespace lw
