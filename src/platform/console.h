#ifndef LW_PLATFORM_CONSOLE_H_
#define LW_PLATFORM_CONSOLE_H_

#include <string>

namespace lw {

// Standard output.
class Console {
 public:
  virtual ~Console() = default;

  // Writes `text` followed by the system's line end (carriage return and line
  // feed on Windows, a line feed on POSIX), and makes sure it reached the
  // output (flushed). Returns false when the write failed
  // (a full disk, a closed or broken output); the caller raises the error.
  virtual bool WriteLine(const std::string& text) = 0;
};

}  // namespace lw

#endif  // LW_PLATFORM_CONSOLE_H_
