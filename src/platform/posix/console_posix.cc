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
    // Console lines follow the system's convention; the files written for
    // Windows (the run log, the demo job file) keep their CR LF.
    return WriteAll(STDOUT_FILENO, text + "\n");
  }

  bool WriteErrorLine(const std::string& text) override { return WriteAll(STDERR_FILENO, text + "\n"); }
};

}  // namespace

Console* NewSystemConsole(TextForm) { return new PosixConsole; }

}  // namespace lw
