#include "driver/job_check_run.h"

#include <optional>
#include <string>
#include <vector>

#include "driver/exit_codes.h"
#include "driver/screens.h"
#include "jobs/job_check.h"
#include "jobs/job_file.h"
#include "jobs/job_forecast.h"
#include "jobs/section_plan.h"
#include "platform/file_system.h"
#include "platform/platform.h"
#include "platform/run_text.h"
#include "tokens/token_engine.h"

namespace lw {
namespace {

struct CheckCounts {
  int create = 0, update = 0, unchanged = 0, remove = 0, skipped = 0, errors = 0, warnings = 0;

  std::string Line() const {
    return "Check: " + std::to_string(create) + " to create, " + std::to_string(update) +
           " to update, " + std::to_string(unchanged) + " unchanged, " + std::to_string(remove) +
           " to delete, " + std::to_string(skipped) + " skipped, " + std::to_string(errors) +
           " errors, " + std::to_string(warnings) + " warnings";
  }
};

void Report(const std::vector<CheckFinding>& findings, CheckCounts& counts) {
  for (const CheckFinding& f : findings) {
    WriteConsoleLine(f.Line());
    ++(f.error ? counts.errors : counts.warnings);
  }
}

// The section's line: what a run would do with it.
void ReportPlan(const SectionPlan& plan, CheckCounts& counts) {
  const std::string n = "[SHORTCUT" + std::to_string(plan.number) + "]: ";
  const std::string& path = plan.spec.LinkFile;
  switch (plan.action) {
    case SectionAction::kNotRead:
      WriteConsoleLine("Error " + n + plan.problem);
      ++counts.errors;
      return;
    case SectionAction::kSkip:
      WriteConsoleLine("Skipped " + n + path + " (" + plan.condition + ")");
      ++counts.skipped;
      return;
    case SectionAction::kUnchanged:
      WriteConsoleLine("Unchanged " + n + path);
      ++counts.unchanged;
      return;
    case SectionAction::kDelete:
      WriteConsoleLine("Would delete " + n + path);
      ++counts.remove;
      return;
    case SectionAction::kRefuse:
      WriteConsoleLine("Error " + n + path + " is " + plan.problem +
                       (plan.spec.action == LinkAction::kDelete ? ": a run leaves it in place"
                                                                : ": a run leaves it untouched"));
      ++counts.errors;
      return;
    case SectionAction::kPending:  // PlanSection decides every plan it makes
      return;
    case SectionAction::kWrite:
      if (plan.outcome == WriteOutcome::kUpdated) {
        std::string list;
        for (const std::string& c : plan.changes) list += (list.empty() ? "" : ", ") + c;
        WriteConsoleLine("Would update " + n + path + " (" + list + ")");
        ++counts.update;
      } else {
        WriteConsoleLine("Would create " + n + path);
        ++counts.create;
      }
      return;
  }
}

// A section's lines: its plan's line and then its findings; or, when a run
// will fail at it, its errors and then its warnings, and no "Would ..." line.
void ReportForecast(const SectionForecast& forecast, CheckCounts& counts) {
  if (forecast.plan.action == SectionAction::kNotRead || forecast.plan.action == SectionAction::kRefuse ||
      !forecast.Fails()) {
    ReportPlan(forecast.plan, counts);
    Report(forecast.findings, counts);
    return;
  }
  std::vector<CheckFinding> errors, warnings;
  for (const CheckFinding& f : forecast.findings) (f.error ? errors : warnings).push_back(f);
  Report(errors, counts);
  Report(warnings, counts);
}

}  // namespace

int RunJobCheck(const std::string& param) {
  JobSettings settings;
  // The job file's encoding decides the run's text before anything of it is
  // read (platform/run_text.h).
  settings.JobFile = Sys().text->UseTextOfJobFile(Sys().files->FullPath(param));
  const bool settings_ok = ReadJobSettings(settings);
  std::optional<TokenEngine> engine;  // the run's engine, when replacements are on
  if (!settings.TokensOff) {
    engine.emplace(TokenServicesOf(Sys()));
    engine->Start();
  }

  // Quiet is for runs: a check is asked for to be read.
  ShowBanner();
  CheckCounts counts;
  Report(CheckJobSettings(settings, settings_ok), counts);
  if (!settings_ok) {
    WriteConsoleLine(counts.Line());
    if (engine) engine->Stop();
    return kExitBadSettings;
  }

  TokenEngine* tokens = engine ? &*engine : nullptr;
  SectionCheckContext context;
  // What the sections before will have done, for each section to be
  // decided and checked as the run will find it.
  ForeseenFileSystem files(*Sys().files);
  int32_t n = 0;
  do {
    ++n;
    ReportForecast(ForeseeSection(settings, n, tokens, context, files), counts);
  } while (n < settings.LinkCount);

  WriteConsoleLine(counts.Line());
  if (engine) engine->Stop();
  return counts.errors == 0 ? kExitDone : kExitSectionFailed;
}

}  // namespace lw
