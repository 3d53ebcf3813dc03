#ifndef LW_DRIVER_JOB_CHECK_RUN_H_
#define LW_DRIVER_JOB_CHECK_RUN_H_

#include <string>

#include "driver/teller.h"

namespace lw {

struct RunContext;

// Check mode for `job_file` (the job file's full path, in the run's text):
// reads the job, starts the token engine, plans every section exactly as a
// run would, against the disk as the sections before it will have left it
// (jobs/job_forecast.h), and prints the banner, one line per section with
// its warnings and errors, and the count line, all through `run`. Writes nothing: no
// link, folder, log line or demo file. Returns kExitDone when nothing would
// fail, kExitSectionFailed when a section would, kExitBadSettings for a
// refused NumberOfShortcuts. Console failures raise EInOutError. What the
// check says is told to its console and to `report` too: the findings about
// the job, each section's outcome with its warnings and errors, the counts,
// and the refusal that ends a check before its sections.
int RunJobCheck(const RunContext& run, const std::string& job_file, Teller& report = NoTeller());

}  // namespace lw

#endif  // LW_DRIVER_JOB_CHECK_RUN_H_
