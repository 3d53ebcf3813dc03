#ifndef LW_JOBS_RUN_LOG_H_
#define LW_JOBS_RUN_LOG_H_

#include <atomic>
#include <functional>
#include <string>

#include "jobs/job_file.h"

namespace lw {

class FileSystem;

// True when the run writes log lines: settings.LogOn is set and the log's
// path is not empty (only an expansion of LogFile to nothing makes it so).
inline bool KeepsLog(const JobSettings& settings) {
  return settings.LogOn && !settings.LogPath.empty();
}

// Appends "<date-time text>  <message>" and a line end to settings.LogPath
// when KeepsLog. Never fails towards its caller. A line that cannot be
// written is lost; the first such line of a run whose settings carry a
// LogTrouble is told through it.
void LogMessage(const JobSettings& settings, const std::string& message);

// How a run tells, once, that its log cannot be written: one line naming the
// file and why ("Warning - cannot write the log file PATH: its folder F does
// not exist"). Shared by the copies of a run's settings; the run's threads
// log one at a time.
struct LogTrouble {
  std::function<void(const std::string& line)> tell;
  std::atomic<bool> told{false};
};

// Why the file at `path` cannot be written as a log, from what is there: it
// is a folder, its folder does not exist, or access is denied (a read-only
// file or folder, no rights) or the disk is full.
std::string WhyLogCannotBeWritten(FileSystem& files, const std::string& path);

}  // namespace lw

#endif  // LW_JOBS_RUN_LOG_H_
