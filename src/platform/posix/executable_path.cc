#include "platform/posix/executable_path.h"

#include <limits.h>
#include <stdlib.h>
#include <sys/auxv.h>
#include <unistd.h>

namespace lw {

std::string ExecutablePath() {
  char buf[PATH_MAX + 1];
  const ssize_t n = readlink("/proc/self/exe", buf, PATH_MAX);
  if (n > 0) return std::string(buf, static_cast<size_t>(n));
  // Containers and chroots without /proc: the kernel still tells the program
  // the file name it was executed by.
  const auto* exec_fn = reinterpret_cast<const char*>(getauxval(AT_EXECFN));
  if (exec_fn != nullptr && exec_fn[0] != '\0') {
    char resolved[PATH_MAX + 1];
    if (realpath(exec_fn, resolved) != nullptr) return resolved;
  }
  return std::string();
}

}  // namespace lw
