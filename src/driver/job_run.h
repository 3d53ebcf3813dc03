#ifndef LW_DRIVER_JOB_RUN_H_
#define LW_DRIVER_JOB_RUN_H_

// The job run: command line -> settings -> a plan per section -> apply -> log.

#include <memory>
#include <string>

#include "jobs/job_file.h"
#include "jobs/run_log.h"
#include "jobs/section_plan.h"
#include "jobs/shortcut_writer.h"

namespace lw {

// What became of one section.
enum class SectionResult { kCreated, kUpdated, kUnchanged, kDeleted, kSkipped, kFailed };

// The counts of the run's closing line.
struct RunSummary {
  int created = 0, updated = 0, unchanged = 0, deleted = 0, skipped = 0, failed = 0;
  void Count(SectionResult result);
  // "Done: N created, N updated, N unchanged, N deleted, N skipped, N failed"
  std::string Line() const;
};

// The job run for the job file `param` (as typed): settings, token engine,
// banner, then each section planned and applied with its console and log
// lines, and the summary. Returns the exit code (kExitDone, kExitBadSettings
// or kExitSectionFailed); console failures raise EInOutError.
int RunShortcutJob(const std::string& param);

// Carries out `plan`: the folder on request, the link written or removed, the
// log and console lines. The log goes to settings.LogPath. `folders`, when
// given, are the folders of the run's earlier sections, which are not looked
// for again (and to which this section's folder is added).
SectionResult ApplySectionPlan(const SectionPlan& plan, const JobSettings& settings,
                               KnownFolders* folders = nullptr);

// The warnings of `plan` (SectionPlan::warnings), each on the console
// unless Quiet and in the log: "Warning [SHORTCUTn]: ...".
void ReportSectionWarnings(const SectionPlan& plan, const JobSettings& settings);

// The warnings check mode gives about CONFIG and about sections beyond
// NumberOfShortcuts, each on the console unless Quiet and in the log.
void ReportJobWarnings(const JobSettings& settings);

// Where a run tells that its log cannot be written: once, on the console
// unless Quiet (run_log.h).
std::shared_ptr<LogTrouble> NewLogTrouble(const JobSettings& settings);

// True when ForceDir is off, the link file has no folder part (it goes into
// the current folder), or its folder exists after MakeFolderPath; every error
// that MakeFolderPath raises gives false.
bool EnsureShortcutFolder(const ShortcutSpec& spec);

}  // namespace lw

#endif  // LW_DRIVER_JOB_RUN_H_
