#ifndef LW_JOBS_RUN_LOG_H_
#define LW_JOBS_RUN_LOG_H_

#include <string>

#include "jobs/job_file.h"

namespace lw {

// Appends "<date-time text>  <message>" and a line end to job.LogPath when
// job.LogOn is set. Never fails towards its caller.
void LogMessage(tparmrec job, const std::string& message);

}  // namespace lw

#endif  // LW_JOBS_RUN_LOG_H_
