#include "lnk/link_risks.h"

#include <algorithm>
#include <optional>

#include "common/ascii_case.h"
#include "common/text_codec.h"

namespace lw::lnk {
namespace {

std::string Lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

bool StartsWithNoCase(std::string_view s, std::string_view prefix) {
  return s.size() >= prefix.size() && SameAsciiNoCase(s.substr(0, prefix.size()), prefix);
}

// The characters of `s`: of UTF-8 text its bytes but the continuation
// bytes; of 8-bit text (a run in the system's code page) its bytes.
size_t CharacterCount(std::string_view s) {
  if (!IsValidUtf8(s)) return s.size();
  return static_cast<size_t>(std::count_if(s.begin(), s.end(), [](char c) {
    return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  }));
}

// The arguments split as a command line splits them: at blanks outside
// double quotes, the quotes dropped. Near enough for spotting switches; a
// host's own parse differs only in the escapes no switch needs.
std::vector<std::string> Words(std::string_view text) {
  std::vector<std::string> words;
  std::string word;
  bool quoted = false, in_word = false;
  for (char c : text) {
    if (c == '"') {
      quoted = !quoted;
      in_word = true;
    } else if (!quoted && (c == ' ' || c == '\t')) {
      if (in_word) words.push_back(word);
      word.clear();
      in_word = false;
    } else {
      word += c;
      in_word = true;
    }
  }
  if (in_word) words.push_back(word);
  return words;
}

// The program a path names, as a host is known: the last part, lower case,
// without ".exe" or ".com".
std::string ProgramName(std::string_view path) {
  const size_t slash = path.find_last_of("\\/");
  std::string name = Lower(slash == std::string_view::npos ? path : path.substr(slash + 1));
  for (std::string_view ext : {".exe", ".com"}) {
    if (name.size() > ext.size() && name.ends_with(ext)) name.resize(name.size() - ext.size());
  }
  return name;
}

bool IsScriptHost(const std::string& name) {
  static const char* const kHosts[] = {"powershell", "pwsh",    "cmd",      "wscript",
                                       "cscript",    "mshta",   "rundll32", "regsvr32"};
  return std::any_of(std::begin(kHosts), std::end(kHosts), [&](const char* h) { return name == h; });
}

// The switch name of a PowerShell parameter word, without its lead ("-",
// "/", or the dashes PowerShell takes as "-"), cut before ":"; nullopt when
// `word` is no switch.
std::optional<std::string> PowerShellSwitch(std::string_view word, std::string* attached) {
  // In UTF-8, and as Windows-1252 has the en and em dashes for a run in
  // the system's code page (a UTF-8 word never begins with those bytes).
  static const std::string_view kLeads[] = {"-", "/", "\xE2\x80\x93", "\xE2\x80\x94", "\xE2\x80\x95",
                                            "\x96", "\x97"};
  for (std::string_view lead : kLeads) {
    if (!word.starts_with(lead) || word.size() == lead.size()) continue;
    std::string_view rest = word.substr(lead.size());
    const size_t colon = rest.find(':');
    if (colon != std::string_view::npos) {
      *attached = std::string(rest.substr(colon + 1));
      rest = rest.substr(0, colon);
    }
    return Lower(rest);
  }
  return std::nullopt;
}

// PowerShell's rule for a switch: any prefix of its full name at least as
// long as its shortest unambiguous form.
bool Matches(const std::string& key, std::string_view full, std::string_view shortest) {
  return key.size() >= shortest.size() && std::string_view(full).starts_with(key);
}

// The PowerShell switches among `words` (from `first` on) that hide a run or
// get past the execution policy, as written.
std::vector<std::string> PowerShellFindings(const std::vector<std::string>& words, size_t first) {
  std::vector<std::string> found;
  for (size_t i = first; i < words.size(); ++i) {
    std::string attached;
    const std::optional<std::string> key = PowerShellSwitch(words[i], &attached);
    if (!key) continue;
    const bool has_attached = words[i].find(':') != std::string::npos;
    const std::string value =
        has_attached ? attached : (i + 1 < words.size() ? words[i + 1] : std::string());
    const std::string shown = has_attached ? words[i] : words[i] + (value.empty() ? "" : " " + value);
    const std::string v = Lower(value);
    if (Matches(*key, "encodedcommand", "e") || *key == "ec") {
      found.push_back(has_attached || value.empty() ? words[i] : words[i] + " ...");
    } else if (Matches(*key, "executionpolicy", "ex") || *key == "ep") {
      if (v == "bypass" || v == "unrestricted") found.push_back(shown);
    } else if (Matches(*key, "windowstyle", "w")) {
      if ((!v.empty() && std::string_view("hidden").starts_with(v)) || v == "1") found.push_back(shown);
    }
  }
  return found;
}

std::string Joined(const std::vector<std::string>& parts) {
  std::string out;
  for (const std::string& p : parts) out += (out.empty() ? "" : ", ") + p;
  return out;
}

std::optional<LinkRisk> ScriptHostRisk(const LinkProperties& link) {
  const std::string host = ProgramName(link.target);
  if (!IsScriptHost(host)) return std::nullopt;
  const std::vector<std::string> words = Words(link.arguments);
  std::vector<std::string> found;
  if (host == "powershell" || host == "pwsh") {
    found = PowerShellFindings(words, 0);
  } else {
    // PowerShell started by another host (cmd /c powershell -w h ...).
    for (size_t i = 0; i < words.size(); ++i) {
      const std::string inner = ProgramName(words[i]);
      if (inner == "powershell" || inner == "pwsh") {
        found = PowerShellFindings(words, i + 1);
        break;
      }
    }
    for (size_t i = 0; i < words.size(); ++i) {
      const std::string& w = words[i];
      if ((host == "wscript" || host == "cscript") &&
          (SameAsciiNoCase(w, "//b") || StartsWithNoCase(w, "//e:"))) {
        found.push_back(w);
      } else if ((host == "mshta" || host == "rundll32") &&
                 (Lower(w).find("javascript:") != std::string::npos ||
                  Lower(w).find("vbscript:") != std::string::npos)) {
        found.push_back(w.size() > 40 ? w.substr(0, 40) + "..." : w);
      } else if (host == "mshta" && IsRemotePath(w)) {
        found.push_back(w);
      } else if (host == "regsvr32" && (StartsWithNoCase(w, "/i:") || StartsWithNoCase(w, "-i:")) &&
                 IsRemotePath(std::string_view(w).substr(3))) {
        found.push_back(w);
      }
    }
  }
  if (found.empty()) return std::nullopt;
  return LinkRisk{kScriptHostSwitches,
                  "starts " + host + " with " + Joined(found) +
                      ", which runs a script hidden, encoded or past the execution policy; antivirus "
                      "products quarantine such links: start a signed script file without these switches"};
}

}  // namespace

const std::vector<std::string_view>& LinkRiskNames() {
  static const std::vector<std::string_view> names = {
      kScriptHostSwitches, kLongArguments,           kPaddedArguments, kRemoteIcon,
      kRemoteTarget,       kRemoteWorkingDirectory,  kWritableTarget};
  return names;
}

bool IsLinkRiskName(std::string_view name, std::string_view* canonical) {
  for (std::string_view known : LinkRiskNames()) {
    if (SameAsciiNoCase(known, name)) {
      if (canonical) *canonical = known;
      return true;
    }
  }
  return false;
}

bool IsRemotePath(std::string_view path) {
  if (path.size() >= 4 && (path.starts_with("\\\\?\\") || path.starts_with("\\\\.\\"))) {
    // A long-path or device prefix: remote only as \\?\UNC\server\share.
    return StartsWithNoCase(path.substr(4), "UNC\\");
  }
  if (path.starts_with("\\\\") || path.starts_with("//")) return true;
  if (StartsWithNoCase(path, "file:")) return true;
  // scheme://: two letters at least, so that a drive path (C://x) is none.
  const size_t colon = path.find("://");
  if (colon == std::string_view::npos || colon < 2) return false;
  return std::all_of(path.begin(), path.begin() + static_cast<std::ptrdiff_t>(colon), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '+' ||
           c == '-' || c == '.';
  });
}

std::vector<LinkRisk> LinkRisks(const LinkProperties& link, bool internet_shortcut) {
  std::vector<LinkRisk> risks;
  if (!internet_shortcut) {
    if (std::optional<LinkRisk> host = ScriptHostRisk(link)) risks.push_back(*host);
    const size_t length = CharacterCount(link.arguments);
    if (length > kMaxPlainArguments) {
      risks.push_back({kLongArguments,
                       "the arguments are " + std::to_string(length) + " characters long, more than the " +
                           std::to_string(kMaxPlainArguments) +
                           " the Properties dialog shows, so what the link runs cannot be seen there: "
                           "shorten them or put the command in a script file"});
    }
    size_t run = 0, longest = 0;
    int control = -1;
    for (char c : link.arguments) {
      const unsigned char u = static_cast<unsigned char>(c);
      run = (c == ' ' || c == '\t') ? run + 1 : 0;
      longest = std::max(longest, run);
      if (control < 0 && (u < 0x20 || u == 0x7F) && c != '\t') control = u;
    }
    if (longest >= kPaddingRun || control >= 0) {
      static const char kHex[] = "0123456789ABCDEF";
      const std::string what =
          control >= 0 ? std::string("a control character (0x") + kHex[control >> 4] + kHex[control & 15] + ")"
                       : "a run of " + std::to_string(longest) + " blanks";
      risks.push_back({kPaddedArguments, "the arguments hold " + what +
                                             ", which can push the real command out of the Properties "
                                             "dialog's view: remove the padding"});
    }
  }
  if (IsRemotePath(link.icon_path)) {
    risks.push_back({kRemoteIcon, "the icon " + link.icon_path +
                                      " is on a share or a URL: Explorer fetches it to draw the link, "
                                      "handing the user's credentials to that server, and shows a blank "
                                      "icon where remote icons are turned off: copy the icon to a local "
                                      "folder"});
  }
  if (!internet_shortcut && IsRemotePath(link.target)) {
    risks.push_back({kRemoteTarget, "the target " + link.target +
                                        " is on a share or a URL: the link starts whatever is there when "
                                        "it is opened: start a local copy, or keep the share writable by "
                                        "administrators alone"});
  }
  if (!internet_shortcut && IsRemotePath(link.working_directory)) {
    risks.push_back({kRemoteWorkingDirectory,
                     "the working folder " + link.working_directory +
                         " is on a share or a URL: the program started looks there first for the "
                         "libraries and files it opens: use a local folder"});
  }
  return risks;
}

LinkRisk WritableTargetRisk(const std::string& target) {
  return {kWritableTarget, "the link is for all users and its target " + target +
                               " sits in a folder any user can write, so one user can replace what "
                               "every user starts: install it under Program Files or make the folder "
                               "writable by administrators alone"};
}

}  // namespace lw::lnk
