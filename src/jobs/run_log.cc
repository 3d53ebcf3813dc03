#include "jobs/run_log.h"

#include <string>
#include <utility>

#include "common/join.h"
#include "common/regional_text.h"
#include "platform/clock.h"
#include "platform/file_system.h"
#include "platform/run_text.h"

namespace lw {
namespace {

// The longest file name the log hands to the file system (MAX_PATH less the
// terminating zero).
constexpr size_t kMaxLogPath = 259;

// Another writer (a second run logging to the same file on a share) holds the
// file only for the moment of one line, so a short wait usually frees it.
constexpr int kBusyWaitMs = 50;
constexpr int kBusyWaitTotalMs = 2000;

}  // namespace

RunLog::RunLog(FileSystem& files, Clock& clock, RunText& text, std::string path)
    : files_(&files), clock_(&clock), text_(&text), path_(std::move(path)) {}

void RunLog::Write(const std::string& message) const {
  // An empty path comes only from an expansion of LogFile to nothing: there
  // is no file to write to, and the program folder's default was not asked for.
  if (!Keeps()) return;
  try {
    const std::string path = path_.substr(0, kMaxLogPath);
    // The regional texts are in the system's code page, the message in the
    // run's text: the line is all in the run's.
    const std::string line =
        text_->FromSystemText(DateTimeText(clock_->Now(), clock_->Regional())) + "  " + message + "\r\n";
    int waited = 0;
    for (;;) {
      FileSystem::AppendResult result = files_->AppendToFile(path, line);
      if (result != FileSystem::AppendResult::kBusy) return;
      if (waited >= kBusyWaitTotalMs) return;
      clock_->Sleep(kBusyWaitMs);
      waited += kBusyWaitMs;
    }
  } catch (...) {
    // The log never disturbs the run: a line that cannot be written is lost.
  }
}

void RunLog::Write(std::initializer_list<std::string_view> pieces) const {
  if (Keeps()) Write(JoinTexts(pieces));
}

}  // namespace lw
