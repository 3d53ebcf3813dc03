#include "driver/shortcut.h"

#include <cxxabi.h>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <new>
#include <typeinfo>

#include "common/errors.h"
#include "common/paths.h"
#include "driver/cmdline.h"
#include "driver/job_check_run.h"
#include "driver/job_run.h"
#include "driver/screens.h"
#include "jobs/export.h"
#include "jobs/run_context.h"
#include "platform/console.h"
#include "platform/file_system.h"
#include "platform/platform.h"
#include "platform/process.h"
#include "platform/run_text.h"
#include "tokens/token_engine.h"

namespace lw {
namespace {

// Writes the crash report through `in_force` (the system's code page when the
// error came before any platform was taken); a console that cannot take it
// is given up silently.
void ReportEscapedError(Platforms& platforms, Platform* in_force, const std::string& class_name,
                        const std::string& message, uintptr_t address, const std::string& invoked) {
  try {
    Platform& platform = in_force ? *in_force : platforms.InTextForm(TextForm::kSystemCodePage);
    const std::string program = MessageProgramNames(invoked, platform.files->ProgramPath()).module;
    for (const std::string& line :
         CrashReportLines(class_name, message, address, ProgramImageBase(), program)) {
      if (!platform.console->WriteLine(line)) return;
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

int RunShortcutProgram(Platforms& platforms, const std::vector<std::string>& params,
                       const std::string& invoked) {
  // The platform the crash report goes through: the one of the run's text
  // once that is decided.
  Platform* in_force = nullptr;
  try {
    // The one place the platform is taken: the context made from it is
    // handed down to everything the modes do.
    Platform& system = platforms.InTextForm(TextForm::kSystemCodePage);
    in_force = &system;
    const RunContext run = RunContextOf(system);
    const std::string program_path = run.files.ProgramPath();
    const CommandLine command_line = ParseCommandLine(params, program_path);
    const int mode = ClassifyCommandLine(command_line, run.files);
    // The run's text form, decided once: a job file's encoding decides it
    // before anything of the job is read; an export is UTF-8 text, so that
    // names beyond the system's code page come out whole.
    auto in_form = [&](TextForm form) -> RunContext {
      if (form == run.text_form) return run;
      in_force = &platforms.InTextForm(form);
      return RunContextOf(*in_force);
    };
    if (mode == kRunJob || mode == kCheckJob) {
      const std::string full_path = run.files.FullPath(command_line.Text(mode == kRunJob ? 1 : 2));
      const TextForm form = run.text.FormOfJobFile(full_path);
      const RunContext job_run = in_form(form);
      const std::string job_file = run.text.InForm(form, full_path);
      return mode == kRunJob ? RunShortcutJob(job_run, job_file) : RunJobCheck(job_run, job_file);
    }
    if (mode == kExport) {
      const RunContext export_run = in_form(TextForm::kUtf8);
      return RunExport(export_run, run.text.InForm(TextForm::kUtf8, command_line.Text(2)));
    }
    // The banner comes first in every one of these modes but the version,
    // whose one line scripts read; Quiet plays no part.
    if (mode != kShowVersion) ShowBanner(run.console);
    DispatchRunMode(mode, command_line, MessageProgramNames(invoked, program_path), run);
    return ExitCodeForMode(mode);
  } catch (const LwError& e) {
    ReportEscapedError(platforms, in_force, e.ClassName(), e.what(), e.Address(), invoked);
  } catch (const std::exception& e) {
    ReportEscapedError(platforms, in_force, ErrorClassName(e), e.what(), 0, invoked);
  } catch (...) {
    ReportEscapedError(platforms, in_force, "Exception", "Unknown error", 0, invoked);
  }
  return kExitEscapedError;
}

int RunExport(const RunContext& run, const std::string& folder) {
  std::vector<std::string> lines;
  const int failures = ExportShortcuts(run.files, run.text, folder, lines);
  for (const std::string& line : lines) WriteConsoleLine(run.console, line);
  return failures == 0 ? kExitDone : kExitSectionFailed;
}

int ExitCodeForMode(int mode) {
  switch (mode) {
    case kInvalidCommand:
      return kExitBadCommandLine;
    case kJobNotFound:
    case kFolderNotFound:
      return kExitJobNotFound;
    default:
      return kExitDone;
  }
}

void DispatchRunMode(int mode, const CommandLine& command_line, const ProgramNames& names,
                     const RunContext& run) {
  Console& console = run.console;
  switch (mode) {
    case kInvalidCommand:
      if (command_line.Count() > 0) {
        WriteConsoleLine(console, "Error - invalid command line parameters given.");
        WriteConsoleLine(console, "");
      }
      ShowHelp(console, names.command);
      break;
    case kShowHelp:
      ShowHelp(console, names.command);
      break;
    case kListTokens: {
      TokenEngine engine(run.tokens);
      engine.Start();
      ListTokens(engine);
      engine.Stop();
      break;
    }
    case kWriteDemo:
      WriteDemoJobFile(run.files);
      WriteConsoleLine(console, "Demo file " + ProgramFolder() + kDemoFileName + " written to disk.");
      break;
    case kJobNotFound:
      WriteConsoleLine(console, "");
      WriteConsoleLine(console, "Error - INI file not found: " + JobFileParameter(command_line));
      WriteConsoleLine(console, "Use " + names.program + " /? for help");
      break;
    case kFolderNotFound:
      WriteConsoleLine(console, "");
      WriteConsoleLine(console, "Error - folder not found: " + JobFileParameter(command_line));
      WriteConsoleLine(console, "Use " + names.program + " /? for help");
      break;
    case kShowVersion:
      WriteConsoleLine(console, VersionText());
      break;
    default:
      break;
  }
}

}  // namespace lw
