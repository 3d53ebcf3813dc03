#ifndef LW_PLATFORM_POSIX_POSIX_PATH_H_
#define LW_PLATFORM_POSIX_POSIX_PATH_H_

#include <string>

namespace lw {

// A path as the tool writes it (Windows style allowed) turned into the path
// the POSIX calls take: every "\" becomes "/".
inline std::string ToPosixPath(const std::string& path) {
  std::string p = path;
  for (char& c : p) {
    if (c == '\\') c = '/';
  }
  return p;
}

}  // namespace lw

#endif  // LW_PLATFORM_POSIX_POSIX_PATH_H_
