#include "jobs/link_audit.h"

#include <algorithm>
#include <optional>

#include "common/ascii_case.h"
#include "common/text_codec.h"
#include "jobs/link_compare.h"
#include "jobs/link_safety.h"
#include "jobs/run_context.h"
#include "jobs/section_plan.h"
#include "lnk/link_risks.h"
#include "lnk/shell_link_parse.h"
#include "platform/environment.h"
#include "platform/file_system.h"
#include "platform/run_text.h"

namespace lw {
namespace {

bool HasLinkExtension(const std::string& path) {
  if (path.size() <= 4) return false;
  const std::string ext = path.substr(path.size() - 4);
  return SameAsciiNoCase(ext, ".lnk") || SameAsciiNoCase(ext, ".url");
}

// The export's order: letter case ignored first, then the bytes.
bool PathBefore(const std::string& a, const std::string& b) {
  const std::string ua = AsciiUpper(a), ub = AsciiUpper(b);
  return ua != ub ? ua < ub : a < b;
}

// `text` with its %VARIABLES% expanded by the run's environment (UTF-8 in,
// UTF-8 out); as it is when nothing is to be expanded or it fails.
std::string Expanded(const RunContext& run, const std::string& text) {
  if (text.find('%') == std::string::npos) return text;
  const std::optional<std::string> own = run.text->FromUtf8(text);
  if (!own) return text;
  const std::optional<std::string> expanded = run.environment->ExpandVariables(*own);
  return expanded ? run.text->ToUtf8(*expanded) : text;
}

// --- the stored targets of a .lnk, for the agreement test ---

struct StoredTarget {
  const char* where;    // "the ID list", "LinkInfo", "the environment block"
  std::u16string path;  // as stored, 8-bit text decoded as Windows-1252
};

std::vector<StoredTarget> StoredTargets(const lnk::ParsedShellLink& link) {
  std::vector<StoredTarget> out;
  if (!link.id_list_path.empty()) out.push_back({"the ID list", link.id_list_path});
  if (link.link_info_offset != 0) {
    std::u16string suffix = link.common_path_suffix_unicode.value_or(Cp1252ToUtf16(link.common_path_suffix));
    std::u16string path;
    if (link.local_base_path_unicode && !link.local_base_path_unicode->empty()) {
      path = *link.local_base_path_unicode + suffix;
    } else if (!link.local_base_path.empty()) {
      path = Cp1252ToUtf16(link.local_base_path) + suffix;
    } else {
      const std::u16string net = link.net_name_unicode.value_or(Cp1252ToUtf16(link.net_name));
      if (!net.empty()) path = suffix.empty() ? net : net + u"\\" + suffix;
    }
    if (!path.empty()) out.push_back({"LinkInfo", path});
  }
  if (link.env_target_unicode && !link.env_target_unicode->empty()) {
    out.push_back({"the environment block", *link.env_target_unicode});
  } else if (link.env_target_ansi && !link.env_target_ansi->empty()) {
    out.push_back({"the environment block", Cp1252ToUtf16(*link.env_target_ansi)});
  }
  return out;
}

// A path as compared: "/" as "\", no "\" at the end, a to z upper case.
std::u16string Comparable(std::u16string path) {
  for (char16_t& c : path) {
    if (c == u'/') c = u'\\';
    if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - u'a' + u'A');
  }
  while (path.size() > 3 && path.back() == u'\\') path.pop_back();
  return path;
}

// True when two comparable paths name the same target. A character beyond
// ASCII matches any one character: a writer's 8-bit LinkInfo loses such
// characters to its code page ("?" or a look-alike in their place).
bool SamePath(std::u16string_view a, std::u16string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (a[i] != b[i] && a[i] < 0x80 && b[i] < 0x80 && a[i] != u'?' && b[i] != u'?') return false;
  }
  return true;
}

// True when the environment block's `env` (comparable, expanded where it
// could be) agrees with `other`: the same path, or, when `raw` begins with a
// %VARIABLE%, a path that ends as the rest of it does.
bool EnvironmentAgrees(const std::u16string& env, const std::u16string& raw, const std::u16string& other) {
  if (SamePath(env, other)) return true;
  if (raw.size() < 3 || raw.front() != u'%') return false;
  const size_t close = raw.find(u'%', 1);
  if (close == std::u16string::npos || close + 1 >= raw.size()) return false;
  const std::u16string rest = raw.substr(close + 1);
  return other.size() > rest.size() && SamePath(other.substr(other.size() - rest.size()), rest);
}

std::optional<AuditFinding> MismatchOf(const RunContext& run, const lnk::ParsedShellLink& link) {
  const std::vector<StoredTarget> targets = StoredTargets(link);
  if (targets.size() < 2) return std::nullopt;
  bool agree = true;
  for (size_t i = 0; i < targets.size() && agree; ++i) {
    for (size_t j = i + 1; j < targets.size() && agree; ++j) {
      const bool env_j = std::string_view(targets[j].where) == "the environment block";
      if (env_j) {
        const std::u16string raw = Comparable(targets[j].path);
        const std::u16string env = Comparable(Utf8ToUtf16(Expanded(run, Utf16ToUtf8(targets[j].path))));
        agree = EnvironmentAgrees(env, raw, Comparable(targets[i].path));
      } else {
        agree = SamePath(Comparable(targets[i].path), Comparable(targets[j].path));
      }
    }
  }
  if (agree) return std::nullopt;
  std::string said;
  for (size_t i = 0; i < targets.size(); ++i) {
    if (i > 0) said += i + 1 == targets.size() ? " and " : ", ";
    said += std::string(targets[i].where) + " " + Utf16ToUtf8(targets[i].path);
  }
  return AuditFinding{kTargetMismatch,
                      "its stored targets disagree (" + said +
                          "), so Explorer can show one target while the link starts another: make the "
                          "link again from the target it is meant to have"};
}

// --- whether the target is there ---

// The root a target path stands on: "C:\" for a drive path, "\\server\share\"
// for a UNC one, "\" for a rooted path ("\Apps\app.exe" on the current
// drive; "/opt/app" natively); empty for anything else (a URL, a shell
// object, a relative path), which is not looked for.
std::string RootOf(const std::string& path) {
  if (path.size() >= 3 && ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z')) &&
      path[1] == ':' && (path[2] == '\\' || path[2] == '/')) {
    return path.substr(0, 2) + "\\";
  }
  if (lnk::IsRemotePath(path) && (path.starts_with("\\\\") || path.starts_with("//")) &&
      !path.starts_with("\\\\?\\") && !path.starts_with("\\\\.\\")) {
    const size_t server_end = path.find_first_of("\\/", 2);
    if (server_end == std::string::npos || server_end == 2) return "";
    const size_t share_end = path.find_first_of("\\/", server_end + 1);
    if (share_end == server_end + 1) return "";
    return path.substr(0, share_end == std::string::npos ? path.size() : share_end) + "\\";
  }
  if (!path.empty() && (path[0] == '\\' || path[0] == '/') && !path.starts_with("\\\\") &&
      !path.starts_with("//")) {
    return "\\";
  }
  return "";
}

std::optional<AuditFinding> PresenceOf(const RunContext& run, const std::string& target) {
  const std::string path = Expanded(run, target);
  const std::string root = RootOf(path);
  if (root.empty()) return std::nullopt;
  const std::optional<std::string> own_root = run.text->FromUtf8(root);
  const std::optional<std::string> own_path = run.text->FromUtf8(path);
  if (!own_root || !own_path) return std::nullopt;
  FileSystem& files = *run.files;
  const std::string shown = path == target ? target : target + " (" + path + ")";
  // A rooted path's root is always there (the current drive, or "/").
  if (root.size() > 1 && !files.FolderExists(*own_root)) {
    const bool share = root[1] != ':';
    return AuditFinding{kMissingDrive,
                        "its target " + shown + " is on " +
                            (share ? "the share " + root.substr(0, root.size() - 1) + ", which cannot be reached"
                                   : "drive " + root.substr(0, 2) + ", which is not there") +
                            ": make the link point where the program is installed on this machine"};
  }
  if (path.size() <= root.size() || files.FileExists(*own_path) || files.FolderExists(*own_path)) {
    return std::nullopt;
  }
  return AuditFinding{kMissingTarget, "its target " + shown +
                                          " does not exist: remove the link or point it at the "
                                          "program's new place"};
}

AuditedLink Audit(const RunContext& run, const std::string& own_path) {
  AuditedLink out;
  out.path = run.text->ToUtf8(own_path);
  const LinkKind kind = LinkKindOf(own_path);
  const bool url = kind == LinkKind::kInternetShortcut;
  const std::optional<std::string> bytes = run.files->ReadFileBytes(own_path, kMaxLinkFileBytes);
  std::optional<LinkProperties> link;
  if (bytes && bytes->size() < kMaxLinkFileBytes) link = ReadStored(*run.text, *bytes, kind);
  if (!link) {
    out.findings.push_back({kUnreadableLink, !bytes ? "it cannot be read"
                                             : bytes->size() >= kMaxLinkFileBytes
                                                 ? "it is too big to be a shortcut"
                                                 : url ? "it is not an internet shortcut"
                                                       : "it is not a readable shell link"});
    return out;
  }
  out.target = link->target;
  if (!url) {
    std::string departure;
    if (!lnk::ParseShellLink(*bytes, &departure)) {
      out.findings.push_back({kStrictRefused, "it departs from the link format (" + departure +
                                                  "), which other readers may take differently: make "
                                                  "the link again"});
    }
    if (const std::optional<lnk::ParsedShellLink> parsed = lnk::ParseShellLinkStructure(*bytes)) {
      if (std::optional<AuditFinding> mismatch = MismatchOf(run, *parsed)) {
        out.findings.push_back(std::move(*mismatch));
      }
    }
  }
  for (lnk::LinkRisk& risk : lnk::LinkRisks(*link, url)) {
    out.findings.push_back({risk.name, std::move(risk.text)});
  }
  if (const std::optional<std::string> target = run.text->FromUtf8(link->target); target && !url) {
    if (std::optional<lnk::LinkRisk> risk = WritableTargetOf(run, own_path, *target)) {
      out.findings.push_back({risk->name, run.text->ToUtf8(risk->text)});
    }
  }
  if (!url) {
    if (std::optional<AuditFinding> presence = PresenceOf(run, link->target)) {
      out.findings.push_back(std::move(*presence));
    }
  }
  return out;
}

}  // namespace

std::vector<AuditedLink> AuditLinks(const RunContext& run, const std::string& folder) {
  std::vector<std::string> paths;
  for (const std::string& p : run.files->FilesUnder(run.files->FullPath(folder))) {
    if (HasLinkExtension(p)) paths.push_back(p);
  }
  std::sort(paths.begin(), paths.end(), PathBefore);
  std::vector<AuditedLink> links;
  links.reserve(paths.size());
  for (const std::string& p : paths) links.push_back(Audit(run, p));
  return links;
}

}  // namespace lw
