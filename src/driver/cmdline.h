#ifndef LW_DRIVER_CMDLINE_H_
#define LW_DRIVER_CMDLINE_H_

#include <string>
#include <vector>

namespace lw {

// The longest switch name and value an entry keeps; longer texts are cut.
constexpr size_t kSwitchNameCapacity = 20;
constexpr size_t kSwitchValueCapacity = 128;

// One parameter as the parse splits it. Entry 0 of CommandLine::parsed
// describes the program itself: its file name and its folder.
struct ParsedParameter {
  std::string switch_name;  // at most kSwitchNameCapacity characters
  std::string value;        // at most kSwitchValueCapacity characters
};

// The process's parameters, parsed once at start and then only read.
struct CommandLine {
  std::vector<std::string> typed;  // the parameters exactly as typed
  // Entry 0 the program (file name, folder), entries 1..n the parameters in
  // command-line order; empty when there are no parameters.
  std::vector<ParsedParameter> parsed;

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

// True when parameter `p` is exactly "/" or "-" followed by `name` in any
// letter case, with nothing after it (no value).
bool IsPlainSwitch(const std::string& p, const std::string& name);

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
