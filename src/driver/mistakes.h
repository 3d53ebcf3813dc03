#ifndef LW_DRIVER_MISTAKES_H_
#define LW_DRIVER_MISTAKES_H_

// Command lines that classify as a mode but are a common slip, named for
// what they are instead of what the mode would make of them.

#include <optional>

#include "driver/cmdline.h"
#include "platform/process.h"

namespace lw {

// For the run mode `mode` of `command_line`: when it is one of these slips,
// prints the banner and the line that names it and returns the exit code;
// otherwise prints nothing and returns nullopt.
//  - A job run or check of a folder: "Error - INI file is a folder: PATH"
//    (the parameter as typed), kExitJobNotFound. A wildcard pattern that
//    matches files still runs as before.
//  - "/C" or "/E" (any of their spellings) alone, where no entry of that name
//    exists: what is missing and the form to use, naming the program as
//    `names` says ("Error - /C needs the job file to check: lwbuild /C
//    JOBFILE.INI"), kExitBadCommandLine.
std::optional<int> ReportCommandLineMistake(int mode, const CommandLine& command_line,
                                            const ProgramNames& names);

}  // namespace lw

#endif  // LW_DRIVER_MISTAKES_H_
