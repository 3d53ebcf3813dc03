#ifndef LW_COMMON_JOIN_H_
#define LW_COMMON_JOIN_H_

// One text made of several, with `separator` between them: a list of names
// ("Arguments, IconIndex") or a line in pieces (a console or log line built
// only when it is printed or logged).

#include <initializer_list>
#include <string>
#include <string_view>

namespace lw {

template <typename Texts>
std::string JoinTexts(const Texts& texts, std::string_view separator = {}) {
  std::string out;
  bool first = true;
  for (std::string_view text : texts) {
    if (!first) out += separator;
    out += text;
    first = false;
  }
  return out;
}

inline std::string JoinTexts(std::initializer_list<std::string_view> texts,
                             std::string_view separator = {}) {
  return JoinTexts<std::initializer_list<std::string_view>>(texts, separator);
}

}  // namespace lw

#endif  // LW_COMMON_JOIN_H_
