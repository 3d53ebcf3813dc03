#ifndef LW_DRIVER_JOB_RUN_H_
#define LW_DRIVER_JOB_RUN_H_

// The job run: command line -> settings -> a plan per section -> apply -> log.

#include <string>

#include "jobs/job_file.h"
#include "jobs/section_plan.h"

namespace lw {

// The job run for the job file `param` (as typed): settings, token engine,
// banner, then each section planned and applied with its console and log
// lines. Returns the exit code (kExitDone, kExitBadSettings or
// kExitSectionFailed); console failures raise EInOutError.
int RunShortcutJob(const std::string& param);

// Carries out `plan`: the folder on request, the link, the log and console
// lines. The log goes to settings.LogPath. True when the section's shortcut
// was written.
bool ApplySectionPlan(const SectionPlan& plan, const JobSettings& settings);

// True when ForceDir is off, or the folder part of the link file exists after
// MakeFolderPath; every error that MakeFolderPath raises gives false.
bool EnsureShortcutFolder(const ShortcutSpec& spec);

}  // namespace lw

#endif  // LW_DRIVER_JOB_RUN_H_
