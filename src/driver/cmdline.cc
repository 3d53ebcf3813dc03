#include "driver/cmdline.h"

#include "common/paths.h"
#include "platform/file_system.h"
#include "platform/platform.h"

namespace lw {
namespace {

TPArray g_params;                  // the parsed entries
std::vector<std::string> g_typed;  // the parameters exactly as typed

bool IsPrefix(char c) { return c == '/' || c == '-'; }

// Only the 26 basic Latin letters change; every other byte stays as it is.
std::string AsciiUpper(std::string s) {
  for (char& c : s) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return s;
}

std::string Cut(const std::string& s, size_t capacity) {
  return s.size() > capacity ? s.substr(0, capacity) : s;
}

}  // namespace

const TPArray& ParameterArray() { return g_params; }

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

void ParseCommandLine(const std::vector<std::string>& params) {
  g_params.clear();
  g_typed = params;
  if (params.empty()) return;
  g_params.resize(params.size() + 1);
  const std::string program = Sys().files->ProgramPath();
  g_params[0].Name = Cut(FileNamePart(program), kSwitchNameCapacity);
  g_params[0].Value = Cut(FolderPart(program), kSwitchValueCapacity);
  for (size_t i = 0; i < params.size(); ++i) {
    TParamEntry& e = g_params[i + 1];
    e.Name = Cut(SwitchName(params[i]), kSwitchNameCapacity);
    e.Value = Cut(SwitchValue(params[i]), kSwitchValueCapacity);
  }
}

int ParameterCount() { return static_cast<int>(g_typed.size()); }

std::string ParameterText(int i) {
  if (i < 1 || i > ParameterCount()) return std::string();
  return g_typed[static_cast<size_t>(i - 1)];
}

bool HasSwitch(const std::string& switch_text, bool ignore_case) {
  std::string s = StripSwitchPrefix(switch_text);
  if (ignore_case) s = AsciiUpper(s);
  bool result = false;
  for (size_t i = 1; i < g_params.size(); ++i) {
    std::string n = g_params[i].Name;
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

int ClassifyCommandLine() {
  if (ParameterCount() != 1) return kInvalidCommand;
  const std::string param = ParameterText(1);
  // A path that happens to begin with a drive letter (D:\jobs\a.ini, l:\x.ini)
  // has the switch name D or l; only a parameter written as a switch may
  // select a switch's mode, or such job files could never be run.
  if (IsSwitchParameter(param)) {
    if (HasSwitch("?", true)) return kShowHelp;
    if (HasSwitch("L", true)) return kListTokens;
    if (HasSwitch("D", true)) return kWriteDemo;
  }
  return Sys().files->EntryExists(param) ? kRunJob : kJobNotFound;
}

void ClearCommandLine() {
  g_params.clear();
  g_typed.clear();
}

}  // namespace lw
