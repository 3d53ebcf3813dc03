#ifndef LW_DRIVER_CMDLINE_H_
#define LW_DRIVER_CMDLINE_H_

#include <cstdint>
#include <string>
#include <vector>

namespace lw {

// The longest switch name and value an entry keeps; longer texts are cut.
constexpr size_t kSwitchNameCapacity = 20;
constexpr size_t kSwitchValueCapacity = 128;

// One parsed parameter.
struct TParamEntry {
  std::string Name;         // switch name, at most kSwitchNameCapacity characters
  std::string Value;        // value, at most kSwitchValueCapacity characters
  int64_t Number = 0;       // always 0; nothing reads it
  bool FirstFlag = false;   // always false; nothing reads it
  bool SecondFlag = false;  // always false; nothing reads it
};

// Entry 0 describes the program itself (file name, folder); entries 1..n the
// parameters in command-line order. Empty when there are no parameters.
using TPArray = std::vector<TParamEntry>;

// The run modes of the command line.
enum RunModeValue : int {
  kRunJob = 0,          // one parameter naming an existing entry: run that job file
  kInvalidCommand = 1,  // not exactly one parameter
  kShowHelp = 2,        // "?"
  kListTokens = 3,      // "L"
  kWriteDemo = 4,       // "D"
  kJobNotFound = 5,     // one parameter that names nothing that exists
};

// The parsed parameter array (read-only view, for tests and diagnostics).
const TPArray& ParameterArray();

// Fills the parameter array from `params` (the process's parameters without
// the program's name, none empty) and keeps the parameters as typed.
// Replaces whatever an earlier call left.
void ParseCommandLine(const std::vector<std::string>& params);

// The number of parameters of the last ParseCommandLine (0 after ClearCommandLine).
int ParameterCount();

// Parameter `i` (1-based) exactly as typed; empty when there is no such parameter.
std::string ParameterText(int i);

// True when some parameter's switch name (entries 1..n) equals the name of
// `switch_text` (its prefix dropped). With `ignore_case` both sides are
// compared with the letters a..z upper-cased; no other byte changes.
bool HasSwitch(const std::string& switch_text, bool ignore_case);

// True when parameter `p` is written as a switch: it starts with "/" or "-",
// or it is exactly "?", "L", "l", "D" or "d". Anything else (a drive-letter
// path such as D:\jobs\a.ini, a plain file name) is a job file path.
bool IsSwitchParameter(const std::string& p);

// The run mode of the parsed command line (RunModeValue). The existence test
// of a job file goes through the platform's FileSystem::EntryExists.
int ClassifyCommandLine();

// Releases the parameter array (length 0 afterwards).
void ClearCommandLine();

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
