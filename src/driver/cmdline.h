#ifndef LW_DRIVER_CMDLINE_H_
#define LW_DRIVER_CMDLINE_H_

#include <string>
#include <vector>

namespace lw {

class FileSystem;

// The longest switch name and value an entry keeps; longer texts are cut.
constexpr size_t kSwitchNameCapacity = 20;
constexpr size_t kSwitchValueCapacity = 128;

// One parsed parameter.
struct TParamEntry {
  std::string Name;   // switch name, at most kSwitchNameCapacity characters
  std::string Value;  // value, at most kSwitchValueCapacity characters
};

// Entry 0 describes the program itself (file name, folder); entries 1..n the
// parameters in command-line order. Empty when there are no parameters.
using TPArray = std::vector<TParamEntry>;

// The run modes of the command line.
enum RunModeValue : int {
  kRunJob = 0,          // one parameter naming an existing entry: run that job file
  kInvalidCommand = 1,  // not exactly one parameter
  kShowHelp = 2,        // "?"; also "--help", "-h" and "/h" (see ClassifyCommandLine)
  kListTokens = 3,      // "L"
  kWriteDemo = 4,       // "D"
  kJobNotFound = 5,     // the job file named names nothing that exists
  kShowVersion = 6,     // "--version"
  kCheckJob = 7,        // "/C" or "/WhatIf" and an existing job file: check mode
  kExport = 8,          // "/E" and an existing folder: export its shortcuts as a job
  kFolderNotFound = 9,  // "/E" and a folder that does not exist
};

// The process's parameters, parsed once at start and then only read.
struct CommandLine {
  std::vector<std::string> typed;  // the parameters exactly as typed
  TPArray entries;                 // the parsed entries (see TPArray)

  // The number of parameters.
  int Count() const { return static_cast<int>(typed.size()); }
  // Parameter `i` (1-based) exactly as typed; empty when there is no such parameter.
  std::string Text(int i) const;
};

// Parses `params` (the process's parameters without the program's name, none
// empty); `program_path` is the full path of the program's own file, which
// entry 0 describes.
CommandLine ParseCommandLine(const std::vector<std::string>& params,
                             const std::string& program_path);

// True when some parameter's switch name (entries 1..n) equals the name of
// `switch_text` (its prefix dropped). With `ignore_case` both sides are
// compared with the letters a..z upper-cased; no other byte changes.
bool HasSwitch(const CommandLine& command_line, const std::string& switch_text, bool ignore_case);

// True when parameter `p` is written as a switch: it starts with "/" or "-",
// or it is exactly "?", "L", "l", "D" or "d". Anything else (a drive-letter
// path such as D:\jobs\a.ini, a plain file name) is a job file path.
bool IsSwitchParameter(const std::string& p);

// The run mode of `command_line` (RunModeValue). The existence test of a job
// file goes through `files.EntryExists`. The switches "--help", "-h", "/h"
// (either case, a value after ":" or "=" ignored) and "--version" came later
// than the others: a parameter written so that also names an existing entry
// (a job file called "--version" in the current folder) still runs that job,
// as it always did.
int ClassifyCommandLine(const CommandLine& command_line, FileSystem& files);

// True when `p` asks for check mode: "/C", "-C", "/WhatIf" or "-WhatIf", in
// any letter case, with nothing after it.
bool IsCheckSwitch(const std::string& p);

// True when `p` asks for an export: "/E" or "-E", in any letter case, with
// nothing after it.
bool IsExportSwitch(const std::string& p);

// The parameter that names the job file of a job run or check, or the folder
// of an export: the first one, or the second after a switch.
std::string JobFileParameter(const CommandLine& command_line);
// True when parameter `p` asks for the help screen in a form of other
// programs: exactly "--help", or "-h" or "/h" in either case with an
// optional value (`-h:x`).
bool IsHelpSwitch(const std::string& p);

// `t` without its first character when that is "/" or "-", otherwise `t`.
std::string StripSwitchPrefix(const std::string& t);

// The 1-based position of the first ":" or "=" in `t`; 0 when there is none.
size_t FindSwitchSeparator(const std::string& t);

// The switch name of parameter `p`: prefix dropped, cut before the first
// ":" or "=" (not cut to capacity here).
std::string SwitchName(const std::string& p);

// Everything after the first ":" or "=" of `p`; empty when it holds neither.
std::string SwitchValue(const std::string& p);

}  // namespace lw

#endif  // LW_DRIVER_CMDLINE_H_
