#ifndef LW_PLATFORM_PERCENT_EXPANSION_H_
#define LW_PLATFORM_PERCENT_EXPANSION_H_

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lw {

// Expands %NAME% references in one left-to-right pass, by the rules that
// ExpandEnvironmentStringsA follows on the Windows build (measured under
// Wine), so that the native build and the in-memory fake give the same text:
//   - "%" starts a reference, the next "%" ends it; a defined NAME (looked up
//     by `lookup`) is replaced by its value, percent signs included;
//   - an undefined NAME is copied as written, both percent signs included,
//     and the scan goes on after its closing "%" (so "%%windir%%" stays);
//   - a "%" with no closing "%" after it is copied with the rest of the text;
//   - values put in are never scanned again.
// `lookup` answers the value of a name (a std::string or a view of one), or
// nullopt when it is undefined.
template <typename Lookup>
std::string ExpandPercentNames(std::string_view text, Lookup&& lookup) {
  std::string out;
  out.reserve(text.size());
  size_t i = 0;
  while (i < text.size()) {
    const size_t open = text.find('%', i);
    if (open == std::string_view::npos) break;
    out.append(text.substr(i, open - i));
    const size_t close = text.find('%', open + 1);
    if (close == std::string_view::npos) {
      i = open;  // unfinished reference: the rest is copied below
      break;
    }
    const auto value = lookup(text.substr(open + 1, close - open - 1));
    if (value) {
      out.append(*value);
    } else {
      out.append(text.substr(open, close - open + 1));
    }
    i = close + 1;
  }
  out.append(text.substr(i));
  return out;
}

// The value of variable `name` in a list of NAME=VALUE texts, the way the
// system's environment lookup matches: the first text whose part before its
// first "=" (a leading "=" belongs to the name, as in "=C:=C:\x") equals
// `name` with ASCII letters compared without regard to case. An empty name
// is never defined.
std::optional<std::string> LookUpVariable(const std::vector<std::string>& block,
                                          std::string_view name);
// The same over a zero-terminated array of C texts (the C library's environ),
// the value seen in place: it is valid while the block's text is unchanged.
std::optional<std::string_view> LookUpVariable(const char* const* block, std::string_view name);

}  // namespace lw

#endif  // LW_PLATFORM_PERCENT_EXPANSION_H_
