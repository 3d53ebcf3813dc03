#ifndef LW_DRIVER_PROGRAM_H_
#define LW_DRIVER_PROGRAM_H_

#include <cstdint>
#include <exception>
#include <string>
#include <vector>

#include "driver/exit_codes.h"
#include "platform/platform.h"

namespace lw {

// The main routine: parses `params` (the process's parameters without the
// program's name), classifies the command line and runs the chosen mode
// (driver/run_modes.h).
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

#endif  // LW_DRIVER_PROGRAM_H_
