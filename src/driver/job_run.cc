#include "driver/job_run.h"

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/join.h"
#include "driver/exit_codes.h"
#include "driver/job_state_run.h"
#include "driver/screens.h"
#include "driver/section_writer.h"
#include "jobs/job_check.h"
#include "jobs/link_compare.h"
#include "jobs/result_text.h"
#include "jobs/shortcut_writer.h"
#include "jobs/write_problems.h"
#include "platform/com.h"
#include "platform/file_system.h"
#include "platform/link_saver.h"
#include "platform/path_rules.h"

namespace lw {
namespace {

// The four ways a definition can lack what it needs; they have been reported
// in the log by the "error reading" line alone since the first release.
bool IsMissingKeyProblem(const std::string& problem) {
  return problem == "section missing" || problem == "TargetFile missing" ||
         problem == "ShortcutFile missing" || problem == "TargetFile and ShortcutFile missing";
}

const char* ActionVerb(LinkAction action) {
  switch (action) {
    case LinkAction::kUpdate:
      return "update";
    case LinkAction::kDelete:
      return "delete";
    default:
      return "create";
  }
}

// A console line, unless the job asked for quiet.
void Say(const ApplyStep& step, const std::string& line) {
  if (!step.settings.QuietOn) WriteConsoleLine(*step.run.console, line);
}

// The same for a line in pieces: joined only when it is printed. A bulk job
// is usually quiet, and its lines then cost nothing.
void Say(const ApplyStep& step, std::initializer_list<std::string_view> pieces) {
  if (!step.settings.QuietOn) WriteConsoleLine(*step.run.console, JoinTexts(pieces));
}

// `result`, told to the step's reports (when it has them) in `outcome`'s
// words, with the section's warnings and, for a failure, `reason` and
// `code`.
SectionResult Tell(const ApplyStep& step, const SectionPlan& plan, SectionResult result,
                   std::string_view outcome, const std::string& reason = {},
                   std::optional<int32_t> code = std::nullopt) {
  if (step.reports == nullptr) return result;
  SectionReport r = SectionReportOf(plan, result, outcome);
  r.reason = reason;
  r.code = code;
  r.warnings = plan.warnings;
  step.reports->push_back(std::move(r));
  return result;
}

// The section's outcome: its line, "WORDS [SHORTCUTn]: link" and `tail`, on
// the console unless Quiet, and told in the same words (Tell).
SectionResult Outcome(const ApplyStep& step, const SectionPlan& plan, const std::string& n,
                      SectionResult result, std::string_view words, std::string_view tail = {}) {
  Say(step, {words, " [SHORTCUT", n, "]: ", plan.spec.LinkFile, tail});
  return Tell(step, plan, result, words);
}

// A section that failed: its line as Outcome says it, then `reason` under
// it, and both told, with `code` when a call failed.
SectionResult Failure(const ApplyStep& step, const SectionPlan& plan, const std::string& n,
                      std::string_view words, const std::string& reason,
                      std::optional<int32_t> code = std::nullopt) {
  Say(step, {words, " [SHORTCUT", n, "]: ", plan.spec.LinkFile});
  Say(step, "   " + reason);
  return Tell(step, plan, SectionResult::kFailed, words, reason, code);
}

// A write refused because of what stands at the link's path.
SectionResult RefuseWrite(const ApplyStep& step, const SectionPlan& plan, const std::string& n,
                          const std::string& refusal) {
  const std::string reason = RefusedWriteReason(plan.spec.LinkFile, refusal);
  const SectionResult result = Failure(step, plan, n, "Error creating", reason);
  step.log.Write("   - Error creating shortcut in [SHORTCUT" + n + "]: " + reason, LogKind::kError);
  return result;
}

// The line that explains a failed write. When ForceDir was asked for
// (`made_folder` is the folder it was to make), "ForceDir=1 creates it"
// would repeat the section: what kept the folder from being made (in
// `files`) is said instead.
std::string WriteFailureReason(FileSystem& files, int32_t code, const std::string& made_folder) {
  if (static_cast<uint32_t>(code) == 0x80070003 && !made_folder.empty()) {
    const std::string why = WhyFolderIsMissing(files, made_folder);
    if (!why.empty()) return HresultHex(code) + ": the folder " + made_folder + " could not be made: " + why;
  }
  return ExplainResult(code);
}

SectionResult ApplyWrite(const ApplyStep& step, const SectionPlan& plan, const std::string& n,
                         KnownFolders* folders) {
  const ShortcutSpec& spec = plan.spec;
  const RunLog& log = step.log;
  const std::string folder = spec.MakeFolder ? FolderPart(spec.LinkFile) : std::string();
  auto ensure_folder = [&] {
    if (EnsureShortcutFolder(*step.run.files, spec)) {
      if (folders != nullptr && !folder.empty()) folders->Add(folder);
      return;
    }
    Say(step, "Unable to create directory path: " + folder);
    log.Write("   - Unable to create directory path: " + folder, LogKind::kError);
    // The write is still attempted; when it fails too, it reports that itself.
  };
  // Whatever stands at the link's path and is no shortcut is left as it is.
  const std::string refusal = OverwriteRefusal(*step.run.files, spec.LinkFile);
  if (!refusal.empty()) return RefuseWrite(step, plan, n, refusal);
  // A folder that an earlier section found or made is taken as there. Should
  // it have gone since, the failed write is followed by what a first section
  // does, and the write is tried again.
  const bool known = folders != nullptr && !folder.empty() && folders->Has(folder);
  if (!known) ensure_folder();

  auto write = [&] {
    return LinkKindOf(spec.LinkFile) == LinkKind::kInternetShortcut
               ? step.run.links->SaveInternetShortcut(spec.link, spec.LinkFile)
               : CreateShortcutFile(*step.run.links, spec.link, spec.LinkFile);
  };
  // A shell object this build cannot link to fails before anything is
  // written (check mode finds the same).
  const std::string shell_refusal = LinkKindOf(spec.LinkFile) == LinkKind::kShellLink
                                        ? ShellObjectRefusal(*step.run.links, spec.link)
                                        : std::string();
  if (!shell_refusal.empty()) {
    const SectionResult result = Failure(step, plan, n, "Error creating", shell_refusal);
    log.Write("   - Error creating shortcut in [SHORTCUT" + n + "]: " + shell_refusal,
              LogKind::kError);
    return result;
  }
  int32_t code = write();
  if (code != 0 && known) {
    folders->Forget(folder);
    ensure_folder();
    code = write();
  }
  const std::string& job_file = step.settings.JobFile;
  if (code != 0) {
    const std::string reason = WriteFailureReason(*step.run.files, code, folder);
    const SectionResult result = Failure(step, plan, n, "Error creating", reason, code);
    log.Write("   - Error " + std::to_string(code) + " creating shortcut in [SHORTCUT" + n + "]",
              LogKind::kError);
    log.Write("     " + reason, LogKind::kError);
    return result;
  }

  if (plan.outcome == WriteOutcome::kUpdated) {
    const std::string changes = " (" + JoinTexts(plan.changes, ", ") + ")";
    log.Write("   - Updated shortcut [SHORTCUT" + n + "] defined in " + job_file + changes);
    return Outcome(step, plan, n, SectionResult::kUpdated, "Updated", changes);
  }
  log.Write({"   - Created shortcut [SHORTCUT", n, "] defined in ", job_file});
  return Outcome(step, plan, n, SectionResult::kCreated, "Created");
}

SectionResult ApplyDelete(const ApplyStep& step, const SectionPlan& plan, const std::string& n) {
  const ShortcutSpec& spec = plan.spec;
  const RunLog& log = step.log;
  if (plan.action == SectionAction::kRefuse) {
    const std::string reason = plan.problem + ": the file was left in place";
    const SectionResult result = Failure(step, plan, n, "Error deleting", reason);
    log.Write("   - Error deleting shortcut in [SHORTCUT" + n + "]: " + reason, LogKind::kError);
    return result;
  }
  const int32_t code = step.run.files->RemoveFile(spec.LinkFile);
  if (code != 0) {
    const SectionResult result = Failure(step, plan, n, "Error deleting", ExplainResult(code), code);
    log.Write("   - Error " + std::to_string(code) + " deleting shortcut in [SHORTCUT" + n + "]",
              LogKind::kError);
    log.Write("     " + ExplainResult(code), LogKind::kError);
    return result;
  }
  log.Write("   - Deleted shortcut [SHORTCUT" + n + "] defined in " + step.settings.JobFile);
  return Outcome(step, plan, n, SectionResult::kDeleted, "Deleted");
}

}  // namespace

int RunShortcutJob(const RunContext& run, const std::string& job_file, RunReport* report) {
  JobSession job(run, job_file);
  // Before anything is logged: no line, not even the refusal below, goes to
  // a file named after unexpanded tokens.
  const RunLog log = job.OpenLog();
  const ApplyStep step{run, job.settings(), log, report ? &report->sections : nullptr};
  if (report != nullptr) report->job_file = job_file;

  if (!job.settings_ok()) {
    const std::string message = "Error - invalid NumberOfShortcuts in INI file: " +
                                std::to_string(job.settings().LinkCount);
    Say(step, message);
    log.Write(message, LogKind::kError);
    if (report != nullptr) report->message = message;
    return kExitBadSettings;
  }

  if (!job.settings().QuietOn) ShowBanner(*run.console);
  std::vector<CheckFinding> warnings = ReportJobWarnings(step);
  if (report != nullptr) report->findings = std::move(warnings);
  // Locked and read before the first section, written after the last.
  RunState state(step, job.StateFilePath(), report != nullptr ? &report->findings : nullptr);
  std::vector<LinkOutcome> outcomes;

  run.com->Initialize();
  // Sections are read and expanded while the ones before are written, where
  // the link saver can be used from a second thread.
  SectionCounts counts = RunSections(step, job.engine(), run.links->UsableFromAnyThread(),
                                     state.Keeps() ? &outcomes : nullptr);
  run.com->Uninitialize();
  state.Finish(outcomes, counts);

  Say(step, counts.DoneLine());
  log.Write(counts.DoneLine());
  if (report != nullptr) report->counts = counts;
  return counts.failed == 0 && state.ok() ? kExitDone : kExitSectionFailed;
}

SectionResult ApplySectionPlan(const ApplyStep& step, const SectionPlan& plan,
                               KnownFolders* folders) {
  const std::string n = std::to_string(plan.number);
  const ShortcutSpec& spec = plan.spec;
  const RunLog& log = step.log;

  if (plan.action == SectionAction::kNotRead) {
    Say(step, "Error reading [SHORTCUT" + n + "]: " + plan.problem);
    log.Write("==> INI File error reading section [SHORTCUT" + n + "]", LogKind::kError);
    if (!IsMissingKeyProblem(plan.problem)) log.Write("   - " + plan.problem, LogKind::kError);
    return Tell(step, plan, SectionResult::kFailed, "Error reading", plan.problem);
  }

  log.Write({plan.tokens_on ? "==> Varisigns are enabled, and may be used."
                            : "==> Varisigns are disabled, and may not be used."});
  if (plan.action == SectionAction::kSkip) {
    const SectionResult result =
        Outcome(step, plan, n, SectionResult::kSkipped, "Skipped", " (" + plan.condition + ")");
    log.Write("   - Skipped shortcut [SHORTCUT" + n + "]: " + plan.condition + " not met");
    return result;
  }

  log.Write({"==> Trying to ", ActionVerb(spec.action), " Shortcut ", n, ", file is"});
  log.Write({"    ", spec.LinkFile});

  switch (plan.action) {
    case SectionAction::kUnchanged:
      log.Write("   - Unchanged shortcut [SHORTCUT" + n + "] defined in " + step.settings.JobFile);
      return Outcome(step, plan, n, SectionResult::kUnchanged, "Unchanged");
    case SectionAction::kDelete:
      return ApplyDelete(step, plan, n);
    case SectionAction::kRefuse:
      if (spec.action != LinkAction::kDelete) return RefuseWrite(step, plan, n, plan.problem);
      return ApplyDelete(step, plan, n);
    default:
      return ApplyWrite(step, plan, n, folders);
  }
}

void ReportSectionWarnings(const ApplyStep& step, const SectionPlan& plan) {
  for (const std::string& text : plan.warnings) {
    const std::string line = "Warning [SHORTCUT" + std::to_string(plan.number) + "]: " + text;
    Say(step, line);
    step.log.Write("   - " + line, LogKind::kWarning);
  }
}

std::vector<CheckFinding> ReportJobWarnings(const ApplyStep& step) {
  // What check mode finds about CONFIG and the sections it never reads: a
  // run that goes ahead anyway says so too.
  std::vector<CheckFinding> told;
  for (CheckFinding& f : CheckJobSettings(*step.run.profile, step.settings, true)) {
    if (f.error) continue;
    Say(step, f.Line());
    step.log.Write("==> " + f.Line(), LogKind::kWarning);
    told.push_back(std::move(f));
  }
  return told;
}

bool EnsureShortcutFolder(FileSystem& files, const ShortcutSpec& spec) {
  if (!spec.MakeFolder) return true;
  const std::string folder = FolderPart(spec.LinkFile);
  // A bare file name goes into the current folder, which is there.
  if (folder.empty()) return true;
  try {
    return MakeFolderPath(files, folder);
  } catch (...) {
    return false;
  }
}

}  // namespace lw
