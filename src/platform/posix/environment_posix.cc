// The process environment on POSIX: %NAME% expansion by the same rules as the
// Windows build, the block from environ, and the letter case of UTF-8 text.
#include <array>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "platform/environment.h"
#include "platform/percent_expansion.h"
#include "platform/system_parts.h"

extern "C" char** environ;

namespace lw {
namespace {

class PosixEnvironment : public Environment {
 public:
  std::optional<std::string> ExpandVariables(const std::string& text) override {
    // Names are looked up case-insensitively, as Windows does, although POSIX
    // names are case-sensitive: a job file written for Windows says %windir%
    // or %Path% and expects the same variable. Of two variables that differ
    // only in case, the first in environ wins.
    return ExpandPercentNames(text, [](std::string_view name) {
      return LookUpVariable(environ, name);
    });
  }

  std::optional<std::string> Variable(const std::string& name) override {
    const char* value = std::getenv(name.c_str());
    if (value == nullptr) return std::nullopt;
    return std::string(value);
  }

  std::vector<std::string> Block() override {
    std::vector<std::string> texts;
    if (environ == nullptr) return texts;
    for (char** p = environ; *p != nullptr; ++p) texts.emplace_back(*p);
    return texts;
  }

  std::array<uint8_t, 256> UpperCaseMap() override {
    // The native build treats all text as UTF-8. Only the ASCII letters a-z
    // have a single-byte upper-case form there; every byte from 0x80 up is
    // part of a multi-byte sequence and must stay as it is, or a matched
    // name could splice half a character into the text. (The C locale, the
    // other one a POSIX process may run in, agrees: it cases ASCII only.)
    std::array<uint8_t, 256> map{};
    for (int b = 0; b < 256; ++b) {
      map[b] = static_cast<uint8_t>(b >= 'a' && b <= 'z' ? b - ('a' - 'A') : b);
    }
    return map;
  }
};

}  // namespace

Environment* NewSystemEnvironment(TextForm) { return new PosixEnvironment; }

}  // namespace lw
