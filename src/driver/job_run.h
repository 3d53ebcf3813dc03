#ifndef LW_DRIVER_JOB_RUN_H_
#define LW_DRIVER_JOB_RUN_H_

// The job run: command line -> settings -> a plan per section -> apply -> log.

#include <string>
#include <vector>

#include "driver/job_session.h"
#include "driver/run_report.h"
#include "jobs/job_file.h"
#include "jobs/run_context.h"
#include "jobs/run_log.h"
#include "jobs/section_plan.h"
#include "jobs/shortcut_writer.h"

namespace lw {

class FileSystem;

// What carrying out a plan needs: the run's parts, its settings and its log.
// One per run, the same for every section, on whichever thread carries the
// sections out.
struct ApplyStep {
  const RunContext& run;
  const JobSettings& settings;
  const RunLog& log;
  // Where what became of each section is told as a value, besides its
  // console and log lines (the report of a --json run); null when nothing
  // is to be told. Only the thread that carries the sections out adds to it.
  std::vector<SectionReport>* reports = nullptr;
};

// The job run for `job_file` (the job file's full path, in the run's text):
// settings, token engine, banner, then each section planned and applied with
// its console and log lines, and the summary, all through `run`. Returns the
// exit code (kExitDone, kExitBadSettings or kExitSectionFailed); console
// failures raise EInOutError. With `report`, what the run says is also told
// there as values: the job's warnings, each section's outcome, the counts,
// and the refusal that ends a run before its sections.
int RunShortcutJob(const RunContext& run, const std::string& job_file, RunReport* report = nullptr);

// Carries out `plan` as `step` says: the folder on request, the link written
// or removed, the log and console lines. `folders`, when given, are the
// folders of the run's earlier sections, which are not looked for again (and
// to which this section's folder is added).
SectionResult ApplySectionPlan(const ApplyStep& step, const SectionPlan& plan,
                               KnownFolders* folders = nullptr);

// The warnings of `plan` (SectionPlan::warnings), each on the console
// unless Quiet and in the log, as `step` says: "Warning [SHORTCUTn]: ...".
void ReportSectionWarnings(const ApplyStep& step, const SectionPlan& plan);

// The warnings check mode gives about CONFIG and about sections beyond
// NumberOfShortcuts, each on the console unless Quiet and in the log, as
// `step` says. Returns them.
std::vector<CheckFinding> ReportJobWarnings(const ApplyStep& step);

// True when ForceDir is off, the link file has no folder part (it goes into
// the current folder), or its folder exists in `files` after MakeFolderPath;
// every error that MakeFolderPath raises gives false.
bool EnsureShortcutFolder(FileSystem& files, const ShortcutSpec& spec);

}  // namespace lw

#endif  // LW_DRIVER_JOB_RUN_H_
