#include "driver/shortcut.h"

#include <cxxabi.h>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <new>
#include <typeinfo>

#include "common/errors.h"
#include "driver/cmdline.h"
#include "driver/job_check_run.h"
#include "driver/job_run.h"
#include "driver/screens.h"
#include "jobs/export.h"
#include "platform/console.h"
#include "platform/file_system.h"
#include "platform/path_rules.h"
#include "platform/platform.h"
#include "platform/process.h"
#include "platform/run_text.h"
#include "tokens/token_engine.h"

namespace lw {
namespace {

// Writes the crash report; a console that cannot take it is given up silently.
void ReportEscapedError(const std::string& class_name, const std::string& message,
                        uintptr_t address, const std::string& invoked) {
  try {
    const std::string program = MessageProgramNames(invoked, Sys().files->ProgramPath()).module;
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

int RunShortcutProgram(const std::vector<std::string>& params, const std::string& invoked) {
  try {
    const std::string program_path = Sys().files->ProgramPath();
    const CommandLine command_line = ParseCommandLine(params, program_path);
    const int mode = ClassifyCommandLine(command_line, *Sys().files);
    if (mode == kRunJob) return RunShortcutJob(command_line.Text(1));
    if (mode == kCheckJob) return RunJobCheck(command_line.Text(2));
    if (mode == kExport) return RunExport(command_line.Text(2));
    // The banner comes first in every one of these modes but the version,
    // whose one line scripts read; Quiet plays no part.
    if (mode != kShowVersion) ShowBanner();
    DispatchRunMode(mode, command_line, MessageProgramNames(invoked, program_path));
    return ExitCodeForMode(mode);
  } catch (const LwError& e) {
    ReportEscapedError(e.ClassName(), e.what(), e.Address(), invoked);
  } catch (const std::exception& e) {
    ReportEscapedError(ErrorClassName(e), e.what(), 0, invoked);
  } catch (...) {
    ReportEscapedError("Exception", "Unknown error", 0, invoked);
  }
  return kExitEscapedError;
}

int RunExport(const std::string& folder) {
  // The export is UTF-8 text, so its run's text is UTF-8 too: the names of
  // files and folders beyond the system's code page come out whole.
  const std::string utf8_folder = Sys().text->UseUtf8Text(folder);
  std::vector<std::string> lines;
  const int failures = ExportShortcuts(utf8_folder, lines);
  for (const std::string& line : lines) WriteConsoleLine(line);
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

void DispatchRunMode(int mode, const CommandLine& command_line, const ProgramNames& names) {
  switch (mode) {
    case kInvalidCommand:
      if (command_line.Count() > 0) {
        WriteConsoleLine("Error - invalid command line parameters given.");
        WriteConsoleLine("");
      }
      ShowHelp(names.command);
      break;
    case kShowHelp:
      ShowHelp(names.command);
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
      WriteConsoleLine("Demo file " + ProgramFolder(Sys().files->ProgramPath()) + kDemoFileName +
                       " written to disk.");
      break;
    case kJobNotFound:
      WriteConsoleLine("");
      WriteConsoleLine("Error - INI file not found: " + JobFileParameter(command_line));
      WriteConsoleLine("Use " + names.program + " /? for help");
      break;
    case kFolderNotFound:
      WriteConsoleLine("");
      WriteConsoleLine("Error - folder not found: " + JobFileParameter(command_line));
      WriteConsoleLine("Use " + names.program + " /? for help");
      break;
    case kShowVersion:
      WriteConsoleLine(VersionText());
      break;
    default:
      break;
  }
}

}  // namespace lw
