#include <errno.h>
#include <signal.h>
#include <unistd.h>

#include <string>

#include "platform/console.h"
#include "platform/system_parts.h"

namespace lw {
namespace {

class PosixConsole : public Console {
 public:
  PosixConsole() {
    // A closed pipe must turn into a failed write that the program reports,
    // not into a silent death by signal.
    signal(SIGPIPE, SIG_IGN);
  }

  bool WriteLine(const std::string& text) override {
    std::string line = text + "\r\n";
    const char* p = line.data();
    size_t left = line.size();
    while (left > 0) {
      ssize_t n = write(STDOUT_FILENO, p, left);
      if (n < 0) {
        if (errno == EINTR) continue;
        return false;
      }
      p += n;
      left -= static_cast<size_t>(n);
    }
    return true;
  }
};

}  // namespace

Console* NewSystemConsole() { return new PosixConsole; }

}  // namespace lw
