#ifndef LW_PLATFORM_POSIX_EXECUTABLE_PATH_H_
#define LW_PLATFORM_POSIX_EXECUTABLE_PATH_H_

#include <string>

namespace lw {

// The full path of the running program's file: /proc/self/exe where /proc is
// mounted, else the path the program was started by (the auxiliary vector's
// AT_EXECFN: what the shell or the caller handed to exec), made absolute and
// with its links resolved. Empty when neither can be had; callers say so
// rather than fall back on the current folder.
std::string ExecutablePath();

}  // namespace lw

#endif  // LW_PLATFORM_POSIX_EXECUTABLE_PATH_H_
