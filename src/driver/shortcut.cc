#include "driver/shortcut.h"

#include <cxxabi.h>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <new>
#include <optional>
#include <typeinfo>

#include "common/errors.h"
#include "common/paths.h"
#include "driver/cmdline.h"
#include "driver/screens.h"
#include "jobs/run_log.h"
#include "jobs/shortcut_writer.h"
#include "platform/com.h"
#include "platform/console.h"
#include "platform/file_system.h"
#include "platform/platform.h"
#include "platform/process.h"
#include "tokens/token_engine.h"

namespace lw {
namespace {

std::string SectionNumber() { return std::to_string(JobRecord().LinkNumber); }

// Writes the crash report; a console that cannot take it is given up silently.
void ReportEscapedError(const std::string& class_name, const std::string& message,
                        uintptr_t address) {
  try {
    std::string program = FileNamePart(Sys().files->ProgramPath());
    for (const std::string& line :
         CrashReportLines(class_name, message, address, ProgramImageBase(), program)) {
      if (!Sys().console->WriteLine(line)) return;
    }
  } catch (...) {
  }
}

}  // namespace

std::string ErrorClassName(const std::exception& e) {
  if (const auto* own = dynamic_cast<const LwError*>(&e)) return own->ClassName();
  if (dynamic_cast<const std::bad_alloc*>(&e) != nullptr) return "EOutOfMemory";
  const char* mangled = typeid(e).name();
  int status = 0;
  char* plain = abi::__cxa_demangle(mangled, nullptr, nullptr, &status);
  std::string name = status == 0 && plain != nullptr ? plain : mangled;
  std::free(plain);
  return name;
}

tparmrec& JobRecord() {
  static tparmrec job;
  return job;
}

TShellLink& LinkRecord() {
  static TShellLink link;
  return link;
}

std::vector<std::string> CrashReportLines(const std::string& class_name, const std::string& message,
                                          uintptr_t address, uintptr_t image_base,
                                          const std::string& program_file) {
  uint32_t offset = 0;
  if (address != 0 && address >= image_base) offset = static_cast<uint32_t>(address - image_base);
  char hex[16];
  std::snprintf(hex, sizeof hex, "%08X", static_cast<unsigned>(offset));
  std::string text = message;
  if (!text.empty() && text.back() != '.') text += '.';
  return {"Exception " + class_name + " in module " + program_file + " at " + hex + ".", text};
}

int RunShortcutProgram(const std::vector<std::string>& params) {
  try {
    ParseCommandLine(params);
    const int mode = ClassifyCommandLine();
    int code = kExitDone;
    if (mode != kRunJob) {
      // The banner comes first in every one of these modes; Quiet plays no part.
      ShowBanner();
      DispatchRunMode(mode);
      code = ExitCodeForMode(mode);
    } else {
      code = RunShortcutJob(ParameterText(1));
    }
    ClearCommandLine();
    return code;
  } catch (const LwError& e) {
    ReportEscapedError(e.ClassName(), e.what(), e.Address());
  } catch (const std::exception& e) {
    ReportEscapedError(ErrorClassName(e), e.what(), 0);
  } catch (...) {
    ReportEscapedError("Exception", "Unknown error", 0);
  }
  return kExitEscapedError;
}

int ExitCodeForMode(int mode) {
  switch (mode) {
    case kInvalidCommand:
      return kExitBadCommandLine;
    case kJobNotFound:
      return kExitJobNotFound;
    default:
      return kExitDone;
  }
}

void DispatchRunMode(int mode) {
  switch (mode) {
    case kInvalidCommand:
      if (ParameterCount() > 0) {
        WriteConsoleLine("Error - invalid command line parameters given.");
        WriteConsoleLine("");
      }
      ShowHelp();
      break;
    case kShowHelp:
      ShowHelp();
      break;
    case kListTokens: {
      TokenEngine engine(TokenServicesOf(Sys()));
      engine.Start();
      ListTokens(engine);
      engine.Stop();
      break;
    }
    case kWriteDemo:
      WriteDemoJobFile();
      WriteConsoleLine("Demo file " + ProgramFolder() + kDemoFileName + " written to disk.");
      break;
    case kJobNotFound:
      WriteConsoleLine("");
      WriteConsoleLine("Error - INI file not found: " + ParameterText(1));
      WriteConsoleLine("Use LWBUILD.EXE /? for help");
      break;
    default:
      break;
  }
}

int RunShortcutJob(const std::string& param) {
  tparmrec& job = JobRecord();
  TShellLink& link = LinkRecord();
  ResetJob(link, job);
  job.JobFile = Sys().files->FullPath(param);
  const bool settings_ok = ReadJobSettings(job);

  // The engine starts before anything can be logged, so that the log path is
  // expanded once up front: no line, not even the refusal below or a
  // section-not-read line, goes to a file named after unexpanded tokens.
  std::optional<TokenEngine> engine;  // the run's engine, when replacements are on
  if (!job.TokensOff) {
    engine.emplace(TokenServicesOf(Sys()));
    engine->Start();
    engine->ExpandTokensInPlace(job.LogPath);
  }

  if (!settings_ok) {
    const std::string message =
        "Error - invalid NumberOfShortcuts in INI file: " + std::to_string(job.LinkCount);
    if (!job.QuietOn) WriteConsoleLine(message);
    LogMessage(job, message);
    if (!job.TokensOff) engine->Stop();
    return kExitBadSettings;
  }

  if (!job.QuietOn) ShowBanner();

  Sys().com->Initialize();
  bool all_written = true;
  // Tested at the end: a count of 0 or -1 still handles SHORTCUT1.
  do {
    ++job.LinkNumber;
    if (!HandleShortcutSection(engine ? &*engine : nullptr)) all_written = false;
  } while (job.LinkNumber < job.LinkCount);
  Sys().com->Uninitialize();

  if (!job.TokensOff) engine->Stop();
  return all_written ? kExitDone : kExitSectionFailed;
}

bool HandleShortcutSection(TokenEngine* engine) {
  tparmrec& job = JobRecord();
  TShellLink& link = LinkRecord();
  const std::string n = SectionNumber();

  if (!ReadShortcutDefinition(link, job)) {
    if (!job.QuietOn) {
      WriteConsoleLine("Error reading [SHORTCUT" + n +
                       "]: section, TargetFile or ShortcutFile missing");
    }
    LogMessage(job, "==> INI File error reading section [SHORTCUT" + n + "]");
    return false;
  }

  ExpandShortcutFields(engine);
  LogMessage(job, job.TokensOff ? "==> Varisigns are disabled, and may not be used."
                                : "==> Varisigns are enabled, and may be used.");
  LogMessage(job, "==> Trying to create Shortcut " + n + ", file is");
  LogMessage(job, "    " + job.LinkFile);

  if (!EnsureShortcutFolder()) {
    const std::string folder = FolderPart(job.LinkFile);
    if (!job.QuietOn) WriteConsoleLine("Unable to create directory path: " + folder);
    LogMessage(job, "   - Unable to create directory path: " + folder);
    // The write is still attempted; when it fails too, it reports that itself.
  }

  const int32_t code = CreateShortcutFile(link, job.LinkFile);
  job.LinkResult = code;
  if (code != 0) {
    if (!job.QuietOn) WriteConsoleLine("Error creating [SHORTCUT" + n + "]: " + job.LinkFile);
    LogMessage(job, "   - Error " + std::to_string(code) + " creating shortcut in [SHORTCUT" + n + "]");
    return false;
  }

  FreeShortcutIdList(link);
  LogMessage(job, "   - Created shortcut [SHORTCUT" + n + "] defined in " + job.JobFile);
  if (!job.QuietOn) WriteConsoleLine("Created [SHORTCUT" + n + "]: " + job.LinkFile);
  return true;
}

void ExpandShortcutFields(TokenEngine* engine) {
  tparmrec& job = JobRecord();
  TShellLink& link = LinkRecord();
  if (job.TokensOff || engine == nullptr) return;
  engine->ExpandTokensInPlace(link.TargetPath);
  engine->ExpandTokensInPlace(link.StartFolder);
  engine->ExpandTokensInPlace(link.Comment);
  engine->ExpandTokensInPlace(job.LinkFile);
  engine->ExpandTokensInPlace(job.LogPath);
  engine->ExpandTokensInPlace(link.IconPath);
  engine->ExpandTokensInPlace(link.CmdArgs);
}

bool EnsureShortcutFolder() {
  const tparmrec& job = JobRecord();
  if (!job.MakeFolder) return true;
  try {
    return MakeFolderPath(FolderPart(job.LinkFile));
  } catch (...) {
    return false;
  }
}

}  // namespace lw
