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

// True for a Windows network path ("\\server\share\..." or the same with
// "/"). There is no share to reach here, and mapping it onto a local folder
// of the same name would put files where nobody looks for them.
inline bool IsNetworkPath(const std::string& path) {
  return path.size() >= 2 && (path[0] == '\\' || path[0] == '/') &&
         (path[1] == '\\' || path[1] == '/');
}

}  // namespace lw

#endif  // LW_PLATFORM_POSIX_POSIX_PATH_H_
