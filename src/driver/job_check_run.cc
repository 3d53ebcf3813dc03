#include "driver/job_check_run.h"

#include <string>
#include <vector>

#include "common/join.h"
#include "driver/job_session.h"
#include "driver/screens.h"
#include "driver/shortcut.h"
#include "jobs/job_check.h"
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
      WriteConsoleLine(console,
                       "Error " + n + path + " is " + plan.problem + ": a run leaves it in place");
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
  int32_t n = 0;
  do {
    ++n;
    const SectionPlan plan = PlanSection(run, settings, n, job.engine());
    ReportPlan(run.console, plan, counts);
    Report(run.console, CheckSection(run, settings, plan, job.engine(), context), counts);
  } while (n < settings.LinkCount);

  WriteConsoleLine(run.console, counts.CheckLine());
  return counts.failed == 0 ? kExitDone : kExitSectionFailed;
}

}  // namespace lw
