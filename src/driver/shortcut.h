#ifndef LW_DRIVER_SHORTCUT_H_
#define LW_DRIVER_SHORTCUT_H_

#include <cstdint>
#include <exception>
#include <string>
#include <vector>

#include "driver/cmdline.h"
#include "platform/platform.h"
#include "platform/process.h"

namespace lw {

struct RunContext;

// The process's exit codes. A failure is never reported as success.
enum ExitCode : int {
  kExitDone = 0,            // everything asked was done
  kExitEscapedError = 1,    // an error escaped to the main routine (crash report)
  kExitBadCommandLine = 2,  // not exactly one parameter
  kExitJobNotFound = 3,     // the one parameter names nothing that exists
  kExitBadSettings = 4,     // NumberOfShortcuts refused (-2 or less)
  kExitSectionFailed = 5,   // a section could not be read or its shortcut not written
};

// The main routine: parses `params` (the process's parameters without the
// program's name), classifies the command line and runs the chosen mode.
// `invoked` is the name the program was started as (InvokedName); the
// messages name the program after it as MessageProgramNames says.
// This is where the run's context is made, from `platforms` (the system's,
// or a test's fakes): the platform in the system's code page, then, once a
// job file's encoding or an export has decided the run's text form, the
// platform in that form. The context is handed down; nothing below asks for
// a platform again.
// Every error is caught here: an escaping one is reported on standard output
// (see CrashReportLines) and gives kExitEscapedError. Returns the exit code.
int RunShortcutProgram(Platforms& platforms, const std::vector<std::string>& params,
                       const std::string& invoked = std::string());

// Handles run modes 1 to 6 (invalid command line, help, token listing, demo
// file, job file not found, version) of `command_line` through `run`, naming
// the program as `names` says; any other value does nothing. Raises
// EInOutError when a console line or the demo file cannot be written.
void DispatchRunMode(int mode, const CommandLine& command_line, const ProgramNames& names,
                     const RunContext& run);

// Export mode: prints on run.console, with no banner, a job file that makes
// every shortcut under `folder` (in the run's text, which is UTF-8) again. kExitDone, or
// kExitSectionFailed when a file could not be exported (it is a comment line
// in the job). Raises EInOutError when a console line cannot be written.
int RunExport(const RunContext& run, const std::string& folder);

// The exit code of a run mode other than the job run.
int ExitCodeForMode(int mode);

// The class name that the crash report gives an error: our own errors' names
// (EInOutError...), EOutOfMemory for a failed allocation, otherwise the
// error's C++ type name (std::out_of_range...).
std::string ErrorClassName(const std::exception& e);

// The two lines of the crash report for an error of class `class_name` with
// `message` raised at code address `address`: "Exception <class> in module
// <program file> at <offset>." (the offset of `address` from `image_base`,
// eight upper-case hexadecimal digits; 00000000 when the address is not
// known), then the message with a full stop added when it has none.
std::vector<std::string> CrashReportLines(const std::string& class_name, const std::string& message,
                                          uintptr_t address, uintptr_t image_base,
                                          const std::string& program_file);

}  // namespace lw

#endif  // LW_DRIVER_SHORTCUT_H_
