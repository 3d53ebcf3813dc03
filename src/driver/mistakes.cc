#include "driver/mistakes.h"

#include <string>

#include "driver/screens.h"
#include "driver/shortcut.h"
#include "platform/file_system.h"
#include "platform/platform.h"

namespace lw {
namespace {

int Say(const std::string& line, int exit_code) {
  ShowBanner();
  WriteConsoleLine("");
  WriteConsoleLine(line);
  return exit_code;
}

}  // namespace

std::optional<int> ReportCommandLineMistake(int mode, const CommandLine& command_line,
                                            const ProgramNames& names) {
  if (mode == kRunJob || mode == kCheckJob) {
    // A folder "exists" to the classification, and its lookups then find
    // nothing at all: a run would only say that SHORTCUT1 is missing.
    const std::string param = JobFileParameter(command_line);
    if (Sys().files->FolderExists(param)) return Say("Error - INI file is a folder: " + param, kExitJobNotFound);
  }
  if (mode == kJobNotFound && command_line.Count() == 1) {
    const std::string param = command_line.Text(1);
    if (IsCheckSwitch(param)) {
      return Say("Error - " + param + " needs the job file to check: " + names.program + " " + param +
                     " JOBFILE.INI",
                 kExitBadCommandLine);
    }
    if (IsExportSwitch(param)) {
      return Say("Error - " + param + " needs the folder to export: " + names.program + " " + param + " FOLDER",
                 kExitBadCommandLine);
    }
  }
  return std::nullopt;
}

}  // namespace lw
