#include "driver/job_run.h"

#include <cstdint>
#include <optional>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "driver/exit_codes.h"
#include "driver/screens.h"
#include "driver/section_writer.h"
#include "jobs/job_check.h"
#include "jobs/link_compare.h"
#include "jobs/result_text.h"
#include "jobs/run_log.h"
#include "jobs/shortcut_writer.h"
#include "jobs/write_problems.h"
#include "platform/com.h"
#include "platform/file_system.h"
#include "platform/link_saver.h"
#include "platform/path_rules.h"
#include "platform/platform.h"
#include "platform/run_text.h"
#include "tokens/token_engine.h"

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

std::string JoinNames(const std::vector<std::string>& names) {
  std::string list;
  for (const std::string& n : names) list += (list.empty() ? "" : ", ") + n;
  return list;
}

// A console line, unless the job asked for quiet.
void Say(const JobSettings& settings, const std::string& line) {
  if (!settings.QuietOn) WriteConsoleLine(line);
}

// The same for a line in pieces, and a log line in pieces: joined only when
// it is printed or logged. A bulk job is usually quiet and keeps no log, and
// its lines then cost nothing.
std::string Joined(std::initializer_list<std::string_view> pieces) {
  std::string line;
  for (std::string_view p : pieces) line += p;
  return line;
}

void Say(const JobSettings& settings, std::initializer_list<std::string_view> pieces) {
  if (!settings.QuietOn) WriteConsoleLine(Joined(pieces));
}

void Log(const JobSettings& settings, std::initializer_list<std::string_view> pieces) {
  if (KeepsLog(settings)) LogMessage(settings, Joined(pieces));
}

// A write refused because of what stands at the link's path.
SectionResult RefuseWrite(const SectionPlan& plan, const JobSettings& settings, const std::string& n,
                          const std::string& refusal) {
  const std::string reason = RefusedWriteReason(plan.spec.LinkFile, refusal);
  Say(settings, "Error creating [SHORTCUT" + n + "]: " + plan.spec.LinkFile);
  Say(settings, "   " + reason);
  LogMessage(settings, "   - Error creating shortcut in [SHORTCUT" + n + "]: " + reason);
  return SectionResult::kFailed;
}

// The line that explains a failed write. When ForceDir was asked for
// (`made_folder` is the folder it was to make), "ForceDir=1 creates it"
// would repeat the section: what kept the folder from being made is said
// instead.
std::string WriteFailureReason(int32_t code, const std::string& made_folder) {
  if (static_cast<uint32_t>(code) == 0x80070003 && !made_folder.empty()) {
    const std::string why = WhyFolderIsMissing(*Sys().files, made_folder);
    if (!why.empty()) return HresultHex(code) + ": the folder " + made_folder + " could not be made: " + why;
  }
  return ExplainResult(code);
}

SectionResult ApplyWrite(const SectionPlan& plan, const JobSettings& settings,
                         const std::string& n, KnownFolders* folders) {
  const ShortcutSpec& spec = plan.spec;
  const std::string folder = spec.MakeFolder ? FolderPart(spec.LinkFile) : std::string();
  auto ensure_folder = [&] {
    if (EnsureShortcutFolder(spec)) {
      if (folders != nullptr && !folder.empty()) folders->Add(folder);
      return;
    }
    Say(settings, "Unable to create directory path: " + folder);
    LogMessage(settings, "   - Unable to create directory path: " + folder);
    // The write is still attempted; when it fails too, it reports that itself.
  };
  // Whatever stands at the link's path and is no shortcut is left as it is.
  const std::string refusal = OverwriteRefusal(*Sys().files, spec.LinkFile);
  if (!refusal.empty()) return RefuseWrite(plan, settings, n, refusal);
  // A folder that an earlier section found or made is taken as there. Should
  // it have gone since, the failed write is followed by what a first section
  // does, and the write is tried again.
  const bool known = folders != nullptr && !folder.empty() && folders->Has(folder);
  if (!known) ensure_folder();

  auto write = [&] {
    return LinkKindOf(spec.LinkFile) == LinkKind::kInternetShortcut
               ? Sys().links->SaveInternetShortcut(spec.link, spec.LinkFile)
               : CreateShortcutFile(spec.link, spec.LinkFile);
  };
  int32_t code = write();
  if (code != 0 && known) {
    folders->Forget(folder);
    ensure_folder();
    code = write();
  }
  if (code != 0) {
    const std::string reason = WriteFailureReason(code, folder);
    Say(settings, "Error creating [SHORTCUT" + n + "]: " + spec.LinkFile);
    Say(settings, "   " + reason);
    LogMessage(settings,
               "   - Error " + std::to_string(code) + " creating shortcut in [SHORTCUT" + n + "]");
    LogMessage(settings, "     " + reason);
    return SectionResult::kFailed;
  }

  if (plan.outcome == WriteOutcome::kUpdated) {
    const std::string changes = " (" + JoinNames(plan.changes) + ")";
    LogMessage(settings, "   - Updated shortcut [SHORTCUT" + n + "] defined in " +
                             settings.JobFile + changes);
    Say(settings, "Updated [SHORTCUT" + n + "]: " + spec.LinkFile + changes);
    return SectionResult::kUpdated;
  }
  Log(settings, {"   - Created shortcut [SHORTCUT", n, "] defined in ", settings.JobFile});
  Say(settings, {"Created [SHORTCUT", n, "]: ", spec.LinkFile});
  return SectionResult::kCreated;
}

SectionResult ApplyDelete(const SectionPlan& plan, const JobSettings& settings,
                          const std::string& n) {
  const ShortcutSpec& spec = plan.spec;
  if (plan.action == SectionAction::kRefuse) {
    Say(settings, "Error deleting [SHORTCUT" + n + "]: " + spec.LinkFile);
    Say(settings, "   " + plan.problem + ": the file was left in place");
    LogMessage(settings, "   - Error deleting shortcut in [SHORTCUT" + n + "]: " + plan.problem +
                             ": the file was left in place");
    return SectionResult::kFailed;
  }
  const int32_t code = Sys().files->RemoveFile(spec.LinkFile);
  if (code != 0) {
    Say(settings, "Error deleting [SHORTCUT" + n + "]: " + spec.LinkFile);
    Say(settings, "   " + ExplainResult(code));
    LogMessage(settings,
               "   - Error " + std::to_string(code) + " deleting shortcut in [SHORTCUT" + n + "]");
    LogMessage(settings, "     " + ExplainResult(code));
    return SectionResult::kFailed;
  }
  LogMessage(settings, "   - Deleted shortcut [SHORTCUT" + n + "] defined in " + settings.JobFile);
  Say(settings, "Deleted [SHORTCUT" + n + "]: " + spec.LinkFile);
  return SectionResult::kDeleted;
}

}  // namespace

void RunSummary::Count(SectionResult result) {
  switch (result) {
    case SectionResult::kCreated:
      ++created;
      break;
    case SectionResult::kUpdated:
      ++updated;
      break;
    case SectionResult::kUnchanged:
      ++unchanged;
      break;
    case SectionResult::kDeleted:
      ++deleted;
      break;
    case SectionResult::kSkipped:
      ++skipped;
      break;
    case SectionResult::kFailed:
      ++failed;
      break;
  }
}

std::string RunSummary::Line() const {
  return "Done: " + std::to_string(created) + " created, " + std::to_string(updated) +
         " updated, " + std::to_string(unchanged) + " unchanged, " + std::to_string(deleted) +
         " deleted, " + std::to_string(skipped) + " skipped, " + std::to_string(failed) + " failed";
}

int RunShortcutJob(const std::string& param) {
  JobSettings settings;
  // The job file's encoding decides the run's text before anything of it is
  // read (platform/run_text.h).
  settings.JobFile = Sys().text->UseTextOfJobFile(Sys().files->FullPath(param));
  const bool settings_ok = ReadJobSettings(settings);

  // The engine starts before anything can be logged, so that the log path is
  // expanded once up front: no line, not even the refusal below or a
  // section-not-read line, goes to a file named after unexpanded tokens.
  std::optional<TokenEngine> engine;  // the run's engine, when replacements are on
  if (!settings.TokensOff) {
    engine.emplace(TokenServicesOf(Sys()));
    engine->Start();
    engine->ExpandTokensInPlace(settings.LogPath);
  }
  settings.LogPath = Sys().files->SystemPathForm(settings.LogPath);
  settings.log_trouble = NewLogTrouble(settings);

  if (!settings_ok) {
    const std::string message =
        "Error - invalid NumberOfShortcuts in INI file: " + std::to_string(settings.LinkCount);
    Say(settings, message);
    LogMessage(settings, message);
    if (engine) engine->Stop();
    return kExitBadSettings;
  }

  if (!settings.QuietOn) ShowBanner();
  ReportJobWarnings(settings);

  Sys().com->Initialize();
  // Sections are read and expanded while the ones before are written, where
  // the link saver can be used from a second thread.
  const RunSummary summary =
      RunSections(settings, engine ? &*engine : nullptr, Sys().links->UsableFromAnyThread());
  Sys().com->Uninitialize();

  Say(settings, summary.Line());
  LogMessage(settings, summary.Line());
  if (engine) engine->Stop();
  return summary.failed == 0 ? kExitDone : kExitSectionFailed;
}

SectionResult ApplySectionPlan(const SectionPlan& plan, const JobSettings& settings,
                               KnownFolders* folders) {
  const std::string n = std::to_string(plan.number);
  const ShortcutSpec& spec = plan.spec;

  if (plan.action == SectionAction::kNotRead) {
    Say(settings, "Error reading [SHORTCUT" + n + "]: " + plan.problem);
    LogMessage(settings, "==> INI File error reading section [SHORTCUT" + n + "]");
    if (!IsMissingKeyProblem(plan.problem)) LogMessage(settings, "   - " + plan.problem);
    return SectionResult::kFailed;
  }

  Log(settings, {plan.tokens_on ? "==> Varisigns are enabled, and may be used."
                                : "==> Varisigns are disabled, and may not be used."});
  if (plan.action == SectionAction::kSkip) {
    Say(settings, "Skipped [SHORTCUT" + n + "]: " + spec.LinkFile + " (" + plan.condition + ")");
    LogMessage(settings, "   - Skipped shortcut [SHORTCUT" + n + "]: " + plan.condition + " not met");
    return SectionResult::kSkipped;
  }

  Log(settings, {"==> Trying to ", ActionVerb(spec.action), " Shortcut ", n, ", file is"});
  Log(settings, {"    ", spec.LinkFile});

  switch (plan.action) {
    case SectionAction::kUnchanged:
      LogMessage(settings,
                 "   - Unchanged shortcut [SHORTCUT" + n + "] defined in " + settings.JobFile);
      Say(settings, "Unchanged [SHORTCUT" + n + "]: " + spec.LinkFile);
      return SectionResult::kUnchanged;
    case SectionAction::kDelete:
      return ApplyDelete(plan, settings, n);
    case SectionAction::kRefuse:
      if (spec.action != LinkAction::kDelete) return RefuseWrite(plan, settings, n, plan.problem);
      return ApplyDelete(plan, settings, n);
    default:
      return ApplyWrite(plan, settings, n, folders);
  }
}

void ReportSectionWarnings(const SectionPlan& plan, const JobSettings& settings) {
  for (const std::string& text : plan.warnings) {
    const std::string line = "Warning [SHORTCUT" + std::to_string(plan.number) + "]: " + text;
    Say(settings, line);
    LogMessage(settings, "   - " + line);
  }
}

void ReportJobWarnings(const JobSettings& settings) {
  // What check mode finds about CONFIG and the sections it never reads: a
  // run that goes ahead anyway says so too.
  for (const CheckFinding& f : CheckJobSettings(settings, true)) {
    if (f.error) continue;
    Say(settings, f.Line());
    LogMessage(settings, "==> " + f.Line());
  }
}

std::shared_ptr<LogTrouble> NewLogTrouble(const JobSettings& settings) {
  auto trouble = std::make_shared<LogTrouble>();
  trouble->tell = [quiet = settings.QuietOn](const std::string& line) {
    if (!quiet) WriteConsoleLine(line);
  };
  return trouble;
}

bool EnsureShortcutFolder(const ShortcutSpec& spec) {
  if (!spec.MakeFolder) return true;
  const std::string folder = FolderPart(spec.LinkFile);
  // A bare file name goes into the current folder, which is there.
  if (folder.empty()) return true;
  try {
    return MakeFolderPath(folder);
  } catch (...) {
    return false;
  }
}

}  // namespace lw
