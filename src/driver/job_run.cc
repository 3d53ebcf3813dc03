#include "driver/job_run.h"

#include <cstdint>
#include <initializer_list>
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
  if (!step.settings.QuietOn) WriteConsoleLine(step.run.console, line);
}

// The same for a line in pieces: joined only when it is printed. A bulk job
// is usually quiet, and its lines then cost nothing.
void Say(const ApplyStep& step, std::initializer_list<std::string_view> pieces) {
  if (!step.settings.QuietOn) WriteConsoleLine(step.run.console, JoinTexts(pieces));
}

// A write refused because of what stands at the link's path.
SectionResult RefuseWrite(const ApplyStep& step, const SectionPlan& plan, const std::string& n,
                          const std::string& refusal) {
  const std::string reason = RefusedWriteReason(plan.spec.LinkFile, refusal);
  Say(step, "Error creating [SHORTCUT" + n + "]: " + plan.spec.LinkFile);
  Say(step, "   " + reason);
  step.log.Write("   - Error creating shortcut in [SHORTCUT" + n + "]: " + reason);
  return SectionResult::kFailed;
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
    if (EnsureShortcutFolder(step.run.files, spec)) {
      if (folders != nullptr && !folder.empty()) folders->Add(folder);
      return;
    }
    Say(step, "Unable to create directory path: " + folder);
    log.Write("   - Unable to create directory path: " + folder);
    // The write is still attempted; when it fails too, it reports that itself.
  };
  // Whatever stands at the link's path and is no shortcut is left as it is.
  const std::string refusal = OverwriteRefusal(step.run.files, spec.LinkFile);
  if (!refusal.empty()) return RefuseWrite(step, plan, n, refusal);
  // A folder that an earlier section found or made is taken as there. Should
  // it have gone since, the failed write is followed by what a first section
  // does, and the write is tried again.
  const bool known = folders != nullptr && !folder.empty() && folders->Has(folder);
  if (!known) ensure_folder();

  auto write = [&] {
    return LinkKindOf(spec.LinkFile) == LinkKind::kInternetShortcut
               ? step.run.links.SaveInternetShortcut(spec.link, spec.LinkFile)
               : CreateShortcutFile(step.run.links, spec.link, spec.LinkFile);
  };
  int32_t code = write();
  if (code != 0 && known) {
    folders->Forget(folder);
    ensure_folder();
    code = write();
  }
  const std::string& job_file = step.settings.JobFile;
  if (code != 0) {
    const std::string reason = WriteFailureReason(step.run.files, code, folder);
    Say(step, "Error creating [SHORTCUT" + n + "]: " + spec.LinkFile);
    Say(step, "   " + reason);
    log.Write("   - Error " + std::to_string(code) + " creating shortcut in [SHORTCUT" + n + "]");
    log.Write("     " + reason);
    return SectionResult::kFailed;
  }

  if (plan.outcome == WriteOutcome::kUpdated) {
    const std::string changes = " (" + JoinTexts(plan.changes, ", ") + ")";
    log.Write("   - Updated shortcut [SHORTCUT" + n + "] defined in " + job_file + changes);
    Say(step, "Updated [SHORTCUT" + n + "]: " + spec.LinkFile + changes);
    return SectionResult::kUpdated;
  }
  log.Write({"   - Created shortcut [SHORTCUT", n, "] defined in ", job_file});
  Say(step, {"Created [SHORTCUT", n, "]: ", spec.LinkFile});
  return SectionResult::kCreated;
}

SectionResult ApplyDelete(const ApplyStep& step, const SectionPlan& plan, const std::string& n) {
  const ShortcutSpec& spec = plan.spec;
  const RunLog& log = step.log;
  if (plan.action == SectionAction::kRefuse) {
    Say(step, "Error deleting [SHORTCUT" + n + "]: " + spec.LinkFile);
    Say(step, "   " + plan.problem + ": the file was left in place");
    log.Write("   - Error deleting shortcut in [SHORTCUT" + n + "]: " + plan.problem +
              ": the file was left in place");
    return SectionResult::kFailed;
  }
  const int32_t code = step.run.files.RemoveFile(spec.LinkFile);
  if (code != 0) {
    Say(step, "Error deleting [SHORTCUT" + n + "]: " + spec.LinkFile);
    Say(step, "   " + ExplainResult(code));
    log.Write("   - Error " + std::to_string(code) + " deleting shortcut in [SHORTCUT" + n + "]");
    log.Write("     " + ExplainResult(code));
    return SectionResult::kFailed;
  }
  log.Write("   - Deleted shortcut [SHORTCUT" + n + "] defined in " + step.settings.JobFile);
  Say(step, "Deleted [SHORTCUT" + n + "]: " + spec.LinkFile);
  return SectionResult::kDeleted;
}

}  // namespace

int RunShortcutJob(const RunContext& run, const std::string& job_file) {
  JobSession job(run, job_file);
  // Before anything is logged: no line, not even the refusal below, goes to
  // a file named after unexpanded tokens.
  const RunLog log = job.OpenLog();
  const ApplyStep step{run, job.settings(), log};

  if (!job.settings_ok()) {
    const std::string message = "Error - invalid NumberOfShortcuts in INI file: " +
                                std::to_string(job.settings().LinkCount);
    Say(step, message);
    log.Write(message);
    return kExitBadSettings;
  }

  if (!job.settings().QuietOn) ShowBanner(run.console);
  ReportJobWarnings(step);
  // Locked and read before the first section, written after the last.
  RunState state(step, job.StateFilePath());
  std::vector<LinkOutcome> outcomes;

  run.com.Initialize();
  // Sections are read and expanded while the ones before are written, where
  // the link saver can be used from a second thread.
  SectionCounts counts = RunSections(step, job.engine(), run.links.UsableFromAnyThread(),
                                     state.Keeps() ? &outcomes : nullptr);
  run.com.Uninitialize();
  state.Finish(outcomes, counts);

  Say(step, counts.DoneLine());
  log.Write(counts.DoneLine());
  return counts.failed == 0 && state.ok() ? kExitDone : kExitSectionFailed;
}

SectionResult ApplySectionPlan(const ApplyStep& step, const SectionPlan& plan,
                               KnownFolders* folders) {
  const std::string n = std::to_string(plan.number);
  const ShortcutSpec& spec = plan.spec;
  const RunLog& log = step.log;

  if (plan.action == SectionAction::kNotRead) {
    Say(step, "Error reading [SHORTCUT" + n + "]: " + plan.problem);
    log.Write("==> INI File error reading section [SHORTCUT" + n + "]");
    if (!IsMissingKeyProblem(plan.problem)) log.Write("   - " + plan.problem);
    return SectionResult::kFailed;
  }

  log.Write({plan.tokens_on ? "==> Varisigns are enabled, and may be used."
                            : "==> Varisigns are disabled, and may not be used."});
  if (plan.action == SectionAction::kSkip) {
    Say(step, "Skipped [SHORTCUT" + n + "]: " + spec.LinkFile + " (" + plan.condition + ")");
    log.Write("   - Skipped shortcut [SHORTCUT" + n + "]: " + plan.condition + " not met");
    return SectionResult::kSkipped;
  }

  log.Write({"==> Trying to ", ActionVerb(spec.action), " Shortcut ", n, ", file is"});
  log.Write({"    ", spec.LinkFile});

  switch (plan.action) {
    case SectionAction::kUnchanged:
      log.Write("   - Unchanged shortcut [SHORTCUT" + n + "] defined in " + step.settings.JobFile);
      Say(step, "Unchanged [SHORTCUT" + n + "]: " + spec.LinkFile);
      return SectionResult::kUnchanged;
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
    step.log.Write("   - " + line);
  }
}

void ReportJobWarnings(const ApplyStep& step) {
  // What check mode finds about CONFIG and the sections it never reads: a
  // run that goes ahead anyway says so too.
  for (const CheckFinding& f : CheckJobSettings(step.run.profile, step.settings, true)) {
    if (f.error) continue;
    Say(step, f.Line());
    step.log.Write("==> " + f.Line());
  }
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
