#ifndef LW_LNK_LINK_RISKS_H_
#define LW_LNK_LINK_RISKS_H_

// The risks a link can carry that antivirus products flag or attackers use,
// judged from the link's properties alone: the one set of rules that the
// safety check of a job's links and the audit of existing links both apply.
// Each rule has a stable name (what a job silences it by, what the audit and
// the --json report call it) and a text naming the risk and the fix.
//
// Pure: nothing here asks the system. The one risk that needs a fact of the
// system (an all-users link whose target sits in a folder any user can
// write) is judged above, with that fact, under the name kWritableTarget.

#include <string>
#include <string_view>
#include <vector>

#include "lnk/link_properties.h"

namespace lw::lnk {

// The rule names, as documented.
inline constexpr std::string_view kScriptHostSwitches = "ScriptHostSwitches";
inline constexpr std::string_view kLongArguments = "LongArguments";
inline constexpr std::string_view kPaddedArguments = "PaddedArguments";
inline constexpr std::string_view kRemoteIcon = "RemoteIcon";
inline constexpr std::string_view kRemoteTarget = "RemoteTarget";
inline constexpr std::string_view kRemoteWorkingDirectory = "RemoteWorkingDirectory";
inline constexpr std::string_view kWritableTarget = "WritableTarget";

// Every rule name, in the order the rules are applied (kWritableTarget last).
const std::vector<std::string_view>& LinkRiskNames();

// True when `name` is one of LinkRiskNames(), letter case ignored; `canonical`
// then gets its documented spelling.
bool IsLinkRiskName(std::string_view name, std::string_view* canonical = nullptr);

struct LinkRisk {
  std::string_view name;  // one of the names above
  std::string text;       // the risk and its fix, one sentence
  bool operator==(const LinkRisk&) const = default;
};

// The longest arguments Windows's Properties dialog shows whole.
inline constexpr size_t kMaxPlainArguments = 260;
// The shortest run of blanks (spaces and tabs) counted as padding.
inline constexpr size_t kPaddingRun = 8;

// The risks of `link` (text UTF-8, as ReadShellLink gives it, or a
// section's fields after expansion in the run's text, which may be the
// system's 8-bit code page), in rule order; the texts quote the link's own
// text as it is. `internet_shortcut`: the link is
// a .url, whose target is a URL by nature and which has no arguments or
// working folder; only its icon is judged.
//
//  - kScriptHostSwitches: the target's file name is a script host
//    (powershell, pwsh, cmd, wscript, cscript, mshta, rundll32, regsvr32,
//    with or without .exe) and the arguments start it hidden, past the
//    execution policy or with an encoded command: PowerShell's
//    -ExecutionPolicy Bypass|Unrestricted, -WindowStyle Hidden,
//    -EncodedCommand, in every abbreviation PowerShell accepts (-ex, -exec,
//    -ep; -w, -win; -e, -ec, -enc...), written with "-", "/" or the dashes
//    PowerShell also takes (U+2013, U+2014, U+2015; en and em dash in
//    Windows-1252 too), value after a blank or
//    ":"; these also when cmd, mshta... start PowerShell in their arguments;
//    the scripting hosts' //B (batch mode) and //E: (engine override); a
//    script given as javascript: or vbscript: (mshta, rundll32); a script
//    fetched from a URL or a share (mshta, regsvr32 /i:).
//  - kLongArguments: more than kMaxPlainArguments characters of arguments.
//  - kPaddedArguments: a run of kPaddingRun blanks or more, or any control
//    character, in the arguments.
//  - kRemoteIcon, kRemoteTarget, kRemoteWorkingDirectory: the icon, the
//    target (not of a .url) or the working folder is a UNC path (\\server\,
//    //server/) or a URL (scheme:// or file:).
std::vector<LinkRisk> LinkRisks(const LinkProperties& link, bool internet_shortcut);

// The text of kWritableTarget for `target`, which the caller found to sit in
// a folder any user can write while the link is in an all-users folder.
LinkRisk WritableTargetRisk(const std::string& target);

// True when `path` is a UNC path or a URL (see LinkRisks).
bool IsRemotePath(std::string_view path);

}  // namespace lw::lnk

#endif  // LW_LNK_LINK_RISKS_H_
