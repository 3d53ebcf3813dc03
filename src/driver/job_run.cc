#include "driver/job_run.h"

#include <cstdint>
#include <string>

#include "common/paths.h"
#include "driver/screens.h"
#include "driver/shortcut.h"
#include "jobs/run_log.h"
#include "jobs/shortcut_writer.h"
#include "platform/com.h"
#include "platform/file_system.h"
#include "platform/platform.h"
#include "tokens/token_engine.h"

namespace lw {

int RunShortcutJob(const std::string& param) {
  JobSettings settings;
  settings.JobFile = Sys().files->FullPath(param);
  const bool settings_ok = ReadJobSettings(settings);

  // The engine starts before anything can be logged, so that the log path is
  // expanded once up front: no line, not even the refusal below or a
  // section-not-read line, goes to a file named after unexpanded tokens.
  if (!settings.TokensOff) {
    StartTokenEngine();
    ExpandTokensInPlace(settings.LogPath);
  }
  settings.LogPath = Sys().files->SystemPathForm(settings.LogPath);

  if (!settings_ok) {
    const std::string message =
        "Error - invalid NumberOfShortcuts in INI file: " + std::to_string(settings.LinkCount);
    if (!settings.QuietOn) WriteConsoleLine(message);
    LogMessage(settings, message);
    if (!settings.TokensOff) StopTokenEngine();
    return kExitBadSettings;
  }

  if (!settings.QuietOn) ShowBanner();

  Sys().com->Initialize();
  bool all_written = true;
  // Tested at the end: a count of 0 or -1 still handles SHORTCUT1.
  int32_t n = 0;
  do {
    ++n;
    const SectionPlan plan = PlanSection(settings, n, settings.LogPath);
    settings.LogPath = plan.log_path;
    if (!ApplySectionPlan(plan, settings)) all_written = false;
  } while (n < settings.LinkCount);
  Sys().com->Uninitialize();

  if (!settings.TokensOff) StopTokenEngine();
  return all_written ? kExitDone : kExitSectionFailed;
}

bool ApplySectionPlan(const SectionPlan& plan, const JobSettings& settings) {
  const std::string n = std::to_string(plan.number);
  const ShortcutSpec& spec = plan.spec;

  if (plan.action == SectionAction::kNotRead) {
    if (!settings.QuietOn) {
      WriteConsoleLine("Error reading [SHORTCUT" + n +
                       "]: section, TargetFile or ShortcutFile missing");
    }
    LogMessage(settings, "==> INI File error reading section [SHORTCUT" + n + "]");
    return false;
  }

  LogMessage(settings, plan.tokens_on ? "==> Varisigns are enabled, and may be used."
                                      : "==> Varisigns are disabled, and may not be used.");
  LogMessage(settings, "==> Trying to create Shortcut " + n + ", file is");
  LogMessage(settings, "    " + spec.LinkFile);

  if (!EnsureShortcutFolder(spec)) {
    const std::string folder = FolderPart(spec.LinkFile);
    if (!settings.QuietOn) WriteConsoleLine("Unable to create directory path: " + folder);
    LogMessage(settings, "   - Unable to create directory path: " + folder);
    // The write is still attempted; when it fails too, it reports that itself.
  }

  const int32_t code = CreateShortcutFile(spec.link, spec.LinkFile);
  if (code != 0) {
    if (!settings.QuietOn) {
      WriteConsoleLine("Error creating [SHORTCUT" + n + "]: " + spec.LinkFile);
    }
    LogMessage(settings,
               "   - Error " + std::to_string(code) + " creating shortcut in [SHORTCUT" + n + "]");
    return false;
  }

  LogMessage(settings, "   - Created shortcut [SHORTCUT" + n + "] defined in " + settings.JobFile);
  if (!settings.QuietOn) WriteConsoleLine("Created [SHORTCUT" + n + "]: " + spec.LinkFile);
  return true;
}

bool EnsureShortcutFolder(const ShortcutSpec& spec) {
  if (!spec.MakeFolder) return true;
  try {
    return MakeFolderPath(FolderPart(spec.LinkFile));
  } catch (...) {
    return false;
  }
}

}  // namespace lw
