#include "driver/cmdline.h"

#include "common/ascii_case.h"
#include "platform/file_system.h"
#include "platform/path_rules.h"

namespace lw {
namespace {

bool IsPrefix(char c) { return c == '/' || c == '-'; }

std::string Cut(const std::string& s, size_t capacity) {
  return s.size() > capacity ? s.substr(0, capacity) : s;
}

}  // namespace

std::string CommandLine::Text(int i) const {
  if (i < 1 || i > Count()) return std::string();
  return typed[static_cast<size_t>(i - 1)];
}

std::string StripSwitchPrefix(const std::string& t) {
  if (!t.empty() && IsPrefix(t[0])) return t.substr(1);
  return t;
}

size_t FindSwitchSeparator(const std::string& t) {
  size_t k = t.find_first_of(":=");
  return k == std::string::npos ? 0 : k + 1;
}

std::string SwitchName(const std::string& p) {
  std::string t = StripSwitchPrefix(p);
  size_t k = FindSwitchSeparator(t);
  if (k > 0) t.resize(k - 1);
  return t;
}

std::string SwitchValue(const std::string& p) {
  size_t k = FindSwitchSeparator(p);
  return k > 0 ? p.substr(k) : std::string();
}

CommandLine ParseCommandLine(const std::vector<std::string>& params,
                             const std::string& program_path) {
  CommandLine result;
  result.typed = params;
  if (params.empty()) return result;
  result.entries.resize(params.size() + 1);
  result.entries[0].Name = Cut(FileNamePart(program_path), kSwitchNameCapacity);
  result.entries[0].Value = Cut(FolderPart(program_path), kSwitchValueCapacity);
  for (size_t i = 0; i < params.size(); ++i) {
    TParamEntry& e = result.entries[i + 1];
    e.Name = Cut(SwitchName(params[i]), kSwitchNameCapacity);
    e.Value = Cut(SwitchValue(params[i]), kSwitchValueCapacity);
  }
  return result;
}

bool HasSwitch(const CommandLine& command_line, const std::string& switch_text, bool ignore_case) {
  std::string s = StripSwitchPrefix(switch_text);
  if (ignore_case) s = AsciiUpper(s);
  bool result = false;
  for (size_t i = 1; i < command_line.entries.size(); ++i) {
    std::string n = command_line.entries[i].Name;
    if (ignore_case) n = AsciiUpper(n);
    if (s == n) result = true;
  }
  return result;
}

bool IsSwitchParameter(const std::string& p) {
  if (p.empty()) return false;
  if (IsPrefix(p[0])) return true;
  return p == "?" || p == "L" || p == "l" || p == "D" || p == "d";
}

bool IsCheckSwitch(const std::string& p) {
  if (p.size() < 2 || !IsPrefix(p[0])) return false;
  const std::string name = AsciiUpper(p.substr(1));
  return name == "C" || name == "WHATIF";
}

bool IsExportSwitch(const std::string& p) {
  return p.size() == 2 && IsPrefix(p[0]) && (p[1] == 'E' || p[1] == 'e');
}

std::string JobFileParameter(const CommandLine& command_line) {
  return command_line.Text(command_line.Count() == 2 ? 2 : 1);
}

bool IsHelpSwitch(const std::string& p) {
  if (p == "--help") return true;
  return !p.empty() && IsPrefix(p[0]) && AsciiUpper(SwitchName(p)) == "H";
}

int ClassifyCommandLine(const CommandLine& command_line, FileSystem& files) {
  // Check mode takes two parameters, so no command line that ran before
  // changes its meaning.
  if (command_line.Count() == 2 && IsCheckSwitch(command_line.Text(1))) {
    return files.EntryExists(command_line.Text(2)) ? kCheckJob : kJobNotFound;
  }
  if (command_line.Count() == 2 && IsExportSwitch(command_line.Text(1))) {
    return files.FolderExists(command_line.Text(2)) ? kExport : kFolderNotFound;
  }
  if (command_line.Count() != 1) return kInvalidCommand;
  const std::string param = command_line.Text(1);
  // A path that happens to begin with a drive letter (D:\jobs\a.ini, l:\x.ini)
  // has the switch name D or l; only a parameter written as a switch may
  // select a switch's mode, or such job files could never be run.
  if (IsSwitchParameter(param)) {
    if (HasSwitch(command_line, "?", true)) return kShowHelp;
    if (HasSwitch(command_line, "L", true)) return kListTokens;
    if (HasSwitch(command_line, "D", true)) return kWriteDemo;
  }
  const bool exists = files.EntryExists(param);
  if (!exists && IsHelpSwitch(param)) return kShowHelp;
  if (!exists && param == "--version") return kShowVersion;
  return exists ? kRunJob : kJobNotFound;
}

}  // namespace lw
