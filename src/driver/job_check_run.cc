#include "driver/job_check_run.h"

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/join.h"
#include "driver/exit_codes.h"
#include "driver/job_session.h"
#include "driver/run_report.h"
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

// `result` counted, and told to `report` (when there is one) in
// `outcome`'s words, with `reason` for a failure.
void Count(SectionCounts& counts, RunReport* report, const SectionPlan& plan, SectionResult result,
           std::string_view outcome, const std::string& reason = {}) {
  counts.Count(result);
  if (report == nullptr) return;
  report->sections.push_back(SectionReportOf(plan, result, outcome));
  report->sections.back().reason = reason;
}

// The section's line, "WORDS [SHORTCUTn]: link" and `tail`, with its count,
// told in the same words.
void Line(Console& console, SectionCounts& counts, RunReport* report, const SectionPlan& plan,
          SectionResult result, std::string_view words, const std::string& tail = {},
          const std::string& reason = {}) {
  WriteConsoleLine(console, JoinTexts({words, " [SHORTCUT", std::to_string(plan.number), "]: ",
                                       plan.spec.LinkFile, tail}));
  Count(counts, report, plan, result, words, reason);
}

// The section's line: what a run would do with it.
void ReportPlan(Console& console, const SectionPlan& plan, SectionCounts& counts, RunReport* report) {
  using R = SectionResult;
  switch (plan.action) {
    case SectionAction::kNotRead:
      WriteConsoleLine(console, "Error [SHORTCUT" + std::to_string(plan.number) + "]: " + plan.problem);
      Count(counts, report, plan, R::kFailed, "Error", plan.problem);
      return;
    case SectionAction::kSkip:
      Line(console, counts, report, plan, R::kSkipped, "Skipped", " (" + plan.condition + ")");
      return;
    case SectionAction::kUnchanged:
      Line(console, counts, report, plan, R::kUnchanged, "Unchanged");
      return;
    case SectionAction::kDelete:
      Line(console, counts, report, plan, R::kDeleted, "Would delete");
      return;
    case SectionAction::kRefuse: {
      const std::string reason = plan.problem + (plan.spec.action == LinkAction::kDelete
                                                     ? ": a run leaves it in place"
                                                     : ": a run leaves it untouched");
      Line(console, counts, report, plan, R::kFailed, "Error", " is " + reason, reason);
      return;
    }
    case SectionAction::kPending:  // PlanSection decides every plan it makes
      return;
    case SectionAction::kWrite:
      if (plan.outcome == WriteOutcome::kUpdated) {
        Line(console, counts, report, plan, R::kUpdated, "Would update",
             " (" + JoinTexts(plan.changes, ", ") + ")");
      } else {
        Line(console, counts, report, plan, R::kCreated, "Would create");
      }
      return;
  }
}

// The texts of `findings` that are errors (or warnings), for a section's report.
void TellFindings(const std::vector<CheckFinding>& findings, SectionReport& section) {
  for (const CheckFinding& f : findings) (f.error ? section.errors : section.warnings).push_back(f.text);
}

// A section's lines: its plan's line and then its findings; or, when a run
// will fail at it, its errors and then its warnings, and no "Would ..." line.
//
// Told to `report` (when there is one) as one section: its plan's line, or,
// when a run will fail at it, "Error" with its first error as the reason;
// and its findings, as its errors and warnings.
void ReportForecast(Console& console, const SectionForecast& forecast, SectionCounts& counts,
                    RunReport* report) {
  if (forecast.plan.action == SectionAction::kNotRead || forecast.plan.action == SectionAction::kRefuse ||
      !forecast.Fails()) {
    ReportPlan(console, forecast.plan, counts, report);
    Report(console, forecast.findings, counts);
    if (report != nullptr && !report->sections.empty() &&
        report->sections.back().number == forecast.plan.number) {
      TellFindings(forecast.findings, report->sections.back());
    }
    return;
  }
  std::vector<CheckFinding> errors, warnings;
  for (const CheckFinding& f : forecast.findings) (f.error ? errors : warnings).push_back(f);
  Report(console, errors, counts);
  Report(console, warnings, counts);
  if (report != nullptr) {
    SectionReport section = SectionReportOf(forecast.plan, SectionResult::kFailed, "Error");
    section.reason = errors.front().text;
    TellFindings(forecast.findings, section);
    report->sections.push_back(std::move(section));
  }
}

}  // namespace

int RunJobCheck(const RunContext& run, const std::string& job_file, RunReport* report) {
  JobSession job(run, job_file);
  const JobSettings& settings = job.settings();

  // Quiet is for runs: a check is asked for to be read.
  ShowBanner(*run.console);
  SectionCounts counts;
  std::vector<CheckFinding> job_findings = CheckJobSettings(*run.profile, settings, job.settings_ok());
  Report(*run.console, job_findings, counts);
  if (report != nullptr) report->job_file = job_file;
  if (!job.settings_ok()) {
    WriteConsoleLine(*run.console, counts.CheckLine());
    if (report != nullptr) {
      for (const CheckFinding& f : job_findings) {
        if (f.error && report->message.empty()) report->message = f.Line();
      }
      report->findings = std::move(job_findings);
      report->counts = counts;
    }
    return kExitBadSettings;
  }
  if (report != nullptr) report->findings = std::move(job_findings);

  SectionCheckContext context;
  // What the sections before will have done, for each section to be
  // decided and checked as the run will find it: the files of the check's
  // context (ForeseeSection), over the run's own, which it never touches.
  ForeseenFileSystem files(*run.files);
  const std::string state_path = job.StateFilePath();
  std::vector<LinkOutcome> outcomes;
  int32_t n = 0;
  do {
    ++n;
    const SectionForecast forecast = ForeseeSection(run, files, settings, n, job.engine(), context);
    ReportForecast(*run.console, forecast, counts, report);
    if (!state_path.empty()) outcomes.push_back(ForeseenOutcome(forecast));
  } while (n < settings.LinkCount);
  // What the run removes after its last section, from the disk as the
  // sections will have left it.
  ForeseeRetirements(*run.console, files, *run.text, state_path, outcomes, counts, report);

  WriteConsoleLine(*run.console, counts.CheckLine());
  if (report != nullptr) report->counts = counts;
  return counts.failed == 0 ? kExitDone : kExitSectionFailed;
}

}  // namespace lw
