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
  result.parsed.resize(params.size() + 1);
  result.parsed[0].switch_name = Cut(FileNamePart(program_path), kSwitchNameCapacity);
  result.parsed[0].value = Cut(FolderPart(program_path), kSwitchValueCapacity);
  for (size_t i = 0; i < params.size(); ++i) {
    ParsedParameter& e = result.parsed[i + 1];
    e.switch_name = Cut(SwitchName(params[i]), kSwitchNameCapacity);
    e.value = Cut(SwitchValue(params[i]), kSwitchValueCapacity);
  }
  return result;
}

bool HasSwitch(const CommandLine& command_line, const std::string& switch_text, bool ignore_case) {
  std::string s = StripSwitchPrefix(switch_text);
  if (ignore_case) s = AsciiUpper(s);
  bool result = false;
  for (size_t i = 1; i < command_line.parsed.size(); ++i) {
    std::string n = command_line.parsed[i].switch_name;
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

bool IsPlainSwitch(const std::string& p, const std::string& name) {
  return p.size() == name.size() + 1 && IsPrefix(p[0]) && AsciiUpper(p.substr(1)) == AsciiUpper(name);
}

}  // namespace lw
