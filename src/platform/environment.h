#ifndef LW_PLATFORM_ENVIRONMENT_H_
#define LW_PLATFORM_ENVIRONMENT_H_

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace lw {

// The process environment and the code page's letter case.
class Environment {
 public:
  virtual ~Environment() = default;

  // Expands %NAME% references once, as ExpandEnvironmentStringsA does: names
  // are looked up without regard to case, undefined names and lone percent
  // signs stay as written, inserted values are not expanded again. Returns
  // nullopt when the expansion fails (the caller keeps the text).
  virtual std::optional<std::string> ExpandVariables(const std::string& text) = 0;

  // The environment block's texts in the system's order, each NAME=VALUE as
  // stored (hidden entries such as "=C:=C:\x" included).
  virtual std::vector<std::string> Block() = 0;

  // The value of the variable `name`, matched as the system's own lookup
  // matches (without regard to case on Windows, exactly on POSIX); nullopt
  // when it is not set.
  virtual std::optional<std::string> Variable(const std::string& name) = 0;

  // The 256-entry upper-case map of the code page in use: entry b is the
  // upper-case form of byte b; entry 0 is 0. On POSIX with UTF-8 only ASCII
  // letters change, so no byte of a multi-byte sequence is altered.
  virtual std::array<uint8_t, 256> UpperCaseMap() = 0;
};

}  // namespace lw

#endif  // LW_PLATFORM_ENVIRONMENT_H_
