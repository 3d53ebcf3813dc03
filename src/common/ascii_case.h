#ifndef LW_COMMON_ASCII_CASE_H_
#define LW_COMMON_ASCII_CASE_H_

// Letter case as job files and the profile lookup know it: only the 26 basic
// Latin letters have a case; every other byte (UTF-8 or code-page text
// included) stays as it is, whatever the locale.

#include <string>
#include <string_view>

namespace lw {

inline char AsciiUpper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

inline std::string AsciiUpper(std::string s) {
  for (char& c : s) c = AsciiUpper(c);
  return s;
}

// True when `a` and `b` differ at most in the case of a to z.
inline bool SameAsciiNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (AsciiUpper(a[i]) != AsciiUpper(b[i])) return false;
  }
  return true;
}

}  // namespace lw

#endif  // LW_COMMON_ASCII_CASE_H_
