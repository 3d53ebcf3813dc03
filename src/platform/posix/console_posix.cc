#include <errno.h>
#include <signal.h>
#include <unistd.h>

#include <string>

#include "platform/console.h"
#include "platform/posix/write_all.h"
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
    return WriteAll(STDOUT_FILENO, text + "\r\n");
  }
};

}  // namespace

Console* NewSystemConsole() { return new PosixConsole; }

}  // namespace lw
