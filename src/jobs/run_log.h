#ifndef LW_JOBS_RUN_LOG_H_
#define LW_JOBS_RUN_LOG_H_

#include <string>

#include "jobs/job_file.h"

namespace lw {

// Appends "<date-time text>  <message>" and a line end to settings.LogPath
// when settings.LogOn is set. Never fails towards its caller.
void LogMessage(const JobSettings& settings, const std::string& message);

}  // namespace lw

#endif  // LW_JOBS_RUN_LOG_H_
