#ifndef LW_JOBS_RUN_LOG_H_
#define LW_JOBS_RUN_LOG_H_

#include <string>

#include "jobs/job_file.h"

namespace lw {

// True when the run writes log lines: settings.LogOn is set and the log's
// path is not empty (only an expansion of LogFile to nothing makes it so).
inline bool KeepsLog(const JobSettings& settings) {
  return settings.LogOn && !settings.LogPath.empty();
}

// Appends "<date-time text>  <message>" and a line end to settings.LogPath
// when KeepsLog. Never fails towards its caller.
void LogMessage(const JobSettings& settings, const std::string& message);

}  // namespace lw

#endif  // LW_JOBS_RUN_LOG_H_
