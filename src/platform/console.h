#ifndef LW_PLATFORM_CONSOLE_H_
#define LW_PLATFORM_CONSOLE_H_

#include <string>

namespace lw {

// Standard output, and standard error for diagnostics.
class Console {
 public:
  virtual ~Console() = default;

  // Writes `text` followed by the system's line end (carriage return and line
  // feed on Windows, a line feed on POSIX), and makes sure it reached the
  // output (flushed). Returns false when the write failed
  // (a full disk, a closed or broken output); the caller raises the error.
  virtual bool WriteLine(const std::string& text) = 0;

  // Writes `text` and the system's line end to standard error: diagnostics
  // that must stay out of standard output (which a listing or a --json
  // report owns). Returns false when the write failed; a diagnostic's
  // caller may ignore it.
  virtual bool WriteErrorLine(const std::string& text) = 0;
};

}  // namespace lw

#endif  // LW_PLATFORM_CONSOLE_H_
