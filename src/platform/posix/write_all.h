#ifndef LW_PLATFORM_POSIX_WRITE_ALL_H_
#define LW_PLATFORM_POSIX_WRITE_ALL_H_

#include <errno.h>
#include <unistd.h>

#include <string>

namespace lw {

// Writes every byte of `bytes` to `fd`, going on after short writes and
// interruptions. False (errno set) when a write fails.
inline bool WriteAll(int fd, const std::string& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    done += static_cast<size_t>(n);
  }
  return true;
}

}  // namespace lw

#endif  // LW_PLATFORM_POSIX_WRITE_ALL_H_
