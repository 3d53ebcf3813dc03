#include "driver/job_check_run.h"

#include <string>
#include <vector>

#include "common/join.h"
#include "driver/exit_codes.h"
#include "driver/job_session.h"
#include "driver/job_state_run.h"
#include "driver/screens.h"
#include "jobs/foreseen_file_system.h"
#include "jobs/job_check.h"
#include "jobs/job_forecast.h"
#include "jobs/section_plan.h"

namespace lw {
namespace {

void Report(Console& console, const std::vector<CheckFinding>& findings, SectionCounts& counts) {
  for (const CheckFinding& f : findings) {
    WriteConsoleLine(console, f.Line());
    ++(f.error ? counts.failed : counts.warnings);
  }
}

// The section's line: what a run would do with it.
void ReportPlan(Console& console, const SectionPlan& plan, SectionCounts& counts) {
  const std::string n = "[SHORTCUT" + std::to_string(plan.number) + "]: ";
  const std::string& path = plan.spec.LinkFile;
  switch (plan.action) {
    case SectionAction::kNotRead:
      WriteConsoleLine(console, "Error " + n + plan.problem);
      counts.Count(SectionResult::kFailed);
      return;
    case SectionAction::kSkip:
      WriteConsoleLine(console, "Skipped " + n + path + " (" + plan.condition + ")");
      counts.Count(SectionResult::kSkipped);
      return;
    case SectionAction::kUnchanged:
      WriteConsoleLine(console, "Unchanged " + n + path);
      counts.Count(SectionResult::kUnchanged);
      return;
    case SectionAction::kDelete:
      WriteConsoleLine(console, "Would delete " + n + path);
      counts.Count(SectionResult::kDeleted);
      return;
    case SectionAction::kRefuse:
      WriteConsoleLine(console, "Error " + n + path + " is " + plan.problem +
                                    (plan.spec.action == LinkAction::kDelete
                                         ? ": a run leaves it in place"
                                         : ": a run leaves it untouched"));
      counts.Count(SectionResult::kFailed);
      return;
    case SectionAction::kPending:  // PlanSection decides every plan it makes
      return;
    case SectionAction::kWrite:
      if (plan.outcome == WriteOutcome::kUpdated) {
        WriteConsoleLine(console,
                         "Would update " + n + path + " (" + JoinTexts(plan.changes, ", ") + ")");
        counts.Count(SectionResult::kUpdated);
      } else {
        WriteConsoleLine(console, "Would create " + n + path);
        counts.Count(SectionResult::kCreated);
      }
      return;
  }
}

// A section's lines: its plan's line and then its findings; or, when a run
// will fail at it, its errors and then its warnings, and no "Would ..." line.
void ReportForecast(Console& console, const SectionForecast& forecast, SectionCounts& counts) {
  if (forecast.plan.action == SectionAction::kNotRead || forecast.plan.action == SectionAction::kRefuse ||
      !forecast.Fails()) {
    ReportPlan(console, forecast.plan, counts);
    Report(console, forecast.findings, counts);
    return;
  }
  std::vector<CheckFinding> errors, warnings;
  for (const CheckFinding& f : forecast.findings) (f.error ? errors : warnings).push_back(f);
  Report(console, errors, counts);
  Report(console, warnings, counts);
}

}  // namespace

int RunJobCheck(const RunContext& run, const std::string& job_file) {
  JobSession job(run, job_file);
  const JobSettings& settings = job.settings();

  // Quiet is for runs: a check is asked for to be read.
  ShowBanner(run.console);
  SectionCounts counts;
  Report(run.console, CheckJobSettings(run.profile, settings, job.settings_ok()), counts);
  if (!job.settings_ok()) {
    WriteConsoleLine(run.console, counts.CheckLine());
    return kExitBadSettings;
  }

  SectionCheckContext context;
  // What the sections before will have done, for each section to be
  // decided and checked as the run will find it: the files of the check's
  // context (ForeseeSection), over the run's own, which it never touches.
  ForeseenFileSystem files(run.files);
  const std::string state_path = job.StateFilePath();
  std::vector<LinkOutcome> outcomes;
  int32_t n = 0;
  do {
    ++n;
    const SectionForecast forecast = ForeseeSection(run, files, settings, n, job.engine(), context);
    ReportForecast(run.console, forecast, counts);
    if (!state_path.empty()) outcomes.push_back(ForeseenOutcome(forecast));
  } while (n < settings.LinkCount);
  // What the run removes after its last section, from the disk as the
  // sections will have left it.
  ForeseeRetirements(run.console, files, run.text, state_path, outcomes, counts);

  WriteConsoleLine(run.console, counts.CheckLine());
  return counts.failed == 0 ? kExitDone : kExitSectionFailed;
}

}  // namespace lw
