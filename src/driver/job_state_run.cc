#include "driver/job_state_run.h"

#include <string>
#include <utility>
#include <vector>

#include "driver/run_report.h"
#include "driver/screens.h"
#include "jobs/job_forecast.h"
#include "jobs/result_text.h"
#include "jobs/run_log.h"
#include "jobs/shortcut_writer.h"
#include "platform/path_rules.h"

namespace lw {
namespace {

// The name the lines give a shortcut whose section no longer applies it.
constexpr const char* kTag = "[no longer applied]";

std::string ChangedLine(const std::string& path, bool check) {
  return std::string("Warning ") + kTag + ": " + path + " has changed since the job wrote it; " +
         (check ? "a run leaves it in place" : "it was left in place");
}

std::string UnreadableLine(const std::string& path, const std::string& why, bool check) {
  return "Error - the state file " + path + " cannot be read (" + why + "): " +
         (check ? "a run leaves it as it is and removes no shortcut"
                : "it is left as it is, and no shortcut is removed in this run");
}

// A --json report's entry for a retirement's line: it names no section
// (number 0), and its section is what the line has in brackets.
void Tell(std::vector<SectionReport>* reports, const Retirement& r, SectionResult result,
          std::string outcome, std::string reason = {}) {
  if (reports == nullptr) return;
  SectionReport s;
  s.section = "no longer applied";
  s.action = "Delete";
  s.result = result;
  s.outcome = std::move(outcome);
  s.link = r.path;
  if (r.action == RetirementAction::kChanged) {
    s.warnings.push_back(std::move(reason));
  } else if (result == SectionResult::kFailed) {
    s.code = r.result;
    s.reason = std::move(reason);
  }
  reports->push_back(std::move(s));
}

// The text of a state line without its "Error - " for a report's findings.
void TellTrouble(std::vector<CheckFinding>* findings, const std::string& line) {
  if (findings == nullptr) return;
  constexpr std::string_view kError = "Error - ";
  const bool prefixed = line.compare(0, kError.size(), kError) == 0;
  findings->push_back(CheckFinding{true, "StateFile", prefixed ? line.substr(kError.size()) : line});
}

// What a changed record's warning line says after "Warning [no longer applied]: ".
std::string ChangedReason(const std::string& path, bool check) {
  const std::string line = ChangedLine(path, check);
  const std::string prefix = std::string("Warning ") + kTag + ": ";
  return line.substr(prefix.size());
}

}  // namespace

LinkFate FateOf(SectionResult result) {
  switch (result) {
    case SectionResult::kCreated:
    case SectionResult::kUpdated:
    case SectionResult::kUnchanged:
      return LinkFate::kApplied;
    case SectionResult::kDeleted:
    case SectionResult::kSkipped:
      return LinkFate::kRetired;
    case SectionResult::kFailed:
      break;
  }
  return LinkFate::kFailed;
}

RunState::RunState(const ApplyStep& step, std::string path, std::vector<CheckFinding>* findings)
    : step_(step), findings_(findings), path_(std::move(path)) {
  if (!Keeps()) return;
  FileSystem& files = *step_.run.files;
  const std::string untrusted = UntrustedStateProblem(files, path_);
  if (!untrusted.empty()) {
    // Nothing is made, locked or read there: the state could be anyone's.
    Trouble("Error - " + untrusted + "; no shortcut is removed and the state is not written in this run");
    return;
  }
  const std::string folder = FolderPart(path_);
  if (!folder.empty() && !files.FolderExists(folder)) {
    try {
      MakeFolderPath(files, folder);
    } catch (...) {
      // The lock's failure below says why.
    }
  }
  FileSystem::LockAttempt attempt = LockStateFile(files, *step_.run.clock, path_);
  if (attempt.result == FileSystem::LockResult::kBusy) {
    Trouble("Error - the state file " + path_ + " is in use by another run (waited " +
            std::to_string(kStateLockWaitMs / 1000) +
            " seconds): no shortcut is removed and the state is not written in this run");
    return;
  }
  if (attempt.result != FileSystem::LockResult::kHeld) {
    Trouble("Error - cannot lock the state file " + path_ + ": " +
            WhyLogCannotBeWritten(files, StateLockPath(path_)) +
            "; no shortcut is removed and the state is not written in this run");
    return;
  }
  lock_ = std::move(attempt.lock);
  LoadedState loaded = LoadStateFile(files, path_);
  if (loaded.kind == LoadedState::Kind::kUnreadable) {
    Trouble(UnreadableLine(path_, loaded.why, false));
    return;
  }
  previous_ = std::move(loaded.records);
  usable_ = true;
}

void RunState::Trouble(const std::string& line) {
  ok_ = false;
  if (!step_.settings.QuietOn) WriteConsoleLine(*step_.run.console, line);
  step_.log.Write("==> " + line, LogKind::kError);
  TellTrouble(findings_, line);
}

std::vector<Retirement> RunState::Finish(const std::vector<LinkOutcome>& outcomes, SectionCounts& counts) {
  if (!usable_) return {};
  FileSystem& files = *step_.run.files;
  auto say = [&](const std::string& line) {
    if (!step_.settings.QuietOn) WriteConsoleLine(*step_.run.console, line);
  };
  std::vector<Retirement> retirements = DecideRetirements(files, *step_.run.text, previous_, outcomes);
  for (Retirement& r : retirements) {
    if (r.action == RetirementAction::kChanged) {
      const std::string line = ChangedLine(r.path, false);
      say(line);
      step_.log.Write("   - " + line, LogKind::kWarning);
      Tell(step_.reports, r, SectionResult::kUnchanged, "Warning", ChangedReason(r.path, false));
      continue;
    }
    if (r.action != RetirementAction::kRemove) continue;
    r.result = files.RemoveFile(r.path);
    if (r.result == 0) {
      say(std::string("Removed ") + kTag + ": " + r.path);
      step_.log.Write(std::string("   - Removed ") + kTag + ": " + r.path);
      Tell(step_.reports, r, SectionResult::kDeleted, "Removed");
      ++counts.deleted;
      continue;
    }
    const std::string reason = ExplainResult(r.result);
    say(std::string("Error removing ") + kTag + ": " + r.path);
    say("   " + reason);
    step_.log.Write("   - Error " + std::to_string(r.result) + " removing " + kTag + ": " + r.path,
                    LogKind::kError);
    step_.log.Write("     " + reason, LogKind::kError);
    Tell(step_.reports, r, SectionResult::kFailed, "Error removing", reason);
    ++counts.failed;
  }
  const std::string problem = SaveStateFile(files, path_, NextState(files, *step_.run.text, outcomes, retirements));
  if (!problem.empty()) Trouble("Error - cannot write the state file " + path_ + ": " + problem);
  lock_.reset();
  return retirements;
}

std::vector<Retirement> ForeseeRetirements(Console& console, FileSystem& files, RunText& text,
                                           const std::string& path,
                                           const std::vector<LinkOutcome>& outcomes, SectionCounts& counts,
                                           RunReport* report) {
  if (path.empty()) return {};
  std::vector<SectionReport>* reports = report != nullptr ? &report->sections : nullptr;
  const std::string untrusted = UntrustedStateProblem(files, path);
  if (!untrusted.empty()) {
    const std::string line = "Error - " + untrusted + ": a run removes no shortcut and does not write the state";
    WriteConsoleLine(console, line);
    TellTrouble(report != nullptr ? &report->findings : nullptr, line);
    ++counts.failed;
    return {};
  }
  const LoadedState loaded = LoadStateFile(files, path);
  if (loaded.kind == LoadedState::Kind::kUnreadable) {
    WriteConsoleLine(console, UnreadableLine(path, loaded.why, true));
    TellTrouble(report != nullptr ? &report->findings : nullptr, UnreadableLine(path, loaded.why, true));
    ++counts.failed;
    return {};
  }
  std::vector<Retirement> retirements = DecideRetirements(files, text, loaded.records, outcomes);
  for (const Retirement& r : retirements) {
    if (r.action == RetirementAction::kRemove) {
      WriteConsoleLine(console, std::string("Would remove ") + kTag + ": " + r.path);
      Tell(reports, r, SectionResult::kDeleted, "Would remove");
      ++counts.deleted;
    } else if (r.action == RetirementAction::kChanged) {
      WriteConsoleLine(console, ChangedLine(r.path, true));
      Tell(reports, r, SectionResult::kUnchanged, "Warning", ChangedReason(r.path, true));
      ++counts.warnings;
    }
  }
  return retirements;
}

LinkOutcome ForeseenOutcome(const SectionForecast& forecast) {
  const SectionPlan& plan = forecast.plan;
  LinkOutcome outcome{plan.number, plan.spec.LinkFile, LinkFate::kFailed};
  if (forecast.Fails()) return outcome;
  switch (plan.action) {
    case SectionAction::kWrite:
    case SectionAction::kUnchanged:
      outcome.fate = LinkFate::kApplied;
      break;
    case SectionAction::kSkip:
    case SectionAction::kDelete:
      outcome.fate = LinkFate::kRetired;
      break;
    default:
      break;
  }
  return outcome;
}

}  // namespace lw
