#ifndef LW_PLATFORM_POSIX_FIRST_LINE_H_
#define LW_PLATFORM_POSIX_FIRST_LINE_H_

#include <fstream>
#include <string>

namespace lw {

// The first line of the file at `path`, without trailing carriage returns
// and blanks (the kernel's /sys files end their one value with a line feed).
// `*ok` tells whether the file could be opened and held a line.
inline std::string ReadFirstLine(const std::string& path, bool* ok) {
  std::ifstream in(path);
  std::string line;
  *ok = static_cast<bool>(in) && static_cast<bool>(std::getline(in, line));
  while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
  return line;
}

}  // namespace lw

#endif  // LW_PLATFORM_POSIX_FIRST_LINE_H_
