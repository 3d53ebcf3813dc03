#include "jobs/export.h"

#include <algorithm>
#include <optional>

#include "jobs/hot_key.h"
#include "jobs/link_compare.h"
#include "jobs/section_plan.h"
#include "platform/file_system.h"
#include "platform/profile.h"
#include "platform/run_text.h"

namespace lw {
namespace {

std::string Lower(std::string s) {
  for (char& c : s) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  }
  return s;
}

bool HasExtension(const std::string& path, const char* ext) {
  return path.size() > 4 && Lower(path.substr(path.size() - 4)) == ext;
}

// Path order: letter case ignored first (as Windows lists names), then the
// bytes, so that the order is the same on every run and both builds.
bool PathBefore(const std::string& a, const std::string& b) {
  const std::string la = Lower(a), lb = Lower(b);
  return la != lb ? la < lb : a < b;
}

// A value as the job file must hold it to read back exactly: the lookup
// trims blanks and drops one pair of matching quotes, so such values get one
// more pair of double quotes. nullopt for what no job file can hold.
std::optional<std::string> JobValue(const std::string& value, std::string& why) {
  if (value.find_first_of(std::string("\r\n\0", 3)) != std::string::npos) {
    why = "a value holds a line break";
    return std::nullopt;
  }
  if (value.size() > Profile::kMaxValue) {
    why = "a value is longer than the 2047 characters a job file holds";
    return std::nullopt;
  }
  const bool blank_at_end = !value.empty() && (value.front() == ' ' || value.front() == '\t' ||
                                               value.back() == ' ' || value.back() == '\t');
  const bool quoted = value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
                      value.back() == value.front();
  if (blank_at_end || quoted) {
    if (value.size() + 2 > Profile::kMaxValue) {
      why = "a value is longer than the 2047 characters a job file holds";
      return std::nullopt;
    }
    return "\"" + value + "\"";
  }
  return value;
}

// The section's keys for one link; false (with `why`) when it cannot be
// written as job text.
bool SectionKeys(const std::string& path, const LinkProperties& link, LinkKind kind,
                 std::vector<std::pair<std::string, std::string>>& keys, std::string& why) {
  auto add = [&](const char* key, const std::string& value) {
    std::optional<std::string> v = JobValue(value, why);
    if (!v) return false;
    keys.emplace_back(key, *v);
    return true;
  };
  bool ok = add("TargetFile", link.target);
  if (kind == LinkKind::kShellLink) {
    if (!link.arguments.empty()) ok = ok && add("Arguments", link.arguments);
    if (!link.working_directory.empty()) ok = ok && add("WorkingDirectory", link.working_directory);
    if (!link.description.empty()) ok = ok && add("Description", link.description);
  }
  if (!link.icon_path.empty()) ok = ok && add("IconFile", link.icon_path);
  if (link.icon_index != 0) keys.emplace_back("IconIndex", std::to_string(link.icon_index));
  if (kind == LinkKind::kShellLink) {
    if (link.show_command == 7) keys.emplace_back("ShowWindow", "1");
    if (link.show_command == 3) keys.emplace_back("ShowWindow", "2");
    if (link.hotkey != 0) keys.emplace_back("HotKey", HotKeyName(link.hotkey));
    if (link.run_as_admin) keys.emplace_back("RunAsAdmin", "1");
    if (!link.app_user_model_id.empty()) ok = ok && add("AppUserModelID", link.app_user_model_id);
    if (link.prevent_pinning) keys.emplace_back("PreventPinning", "1");
  }
  keys.emplace_back("Action", "Update");
  return ok && add("ShortcutFile", path);
}

bool IsAscii(const std::string& text) {
  return std::all_of(text.begin(), text.end(),
                     [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

}  // namespace

int ExportShortcuts(FileSystem& files, RunText& text, const std::string& folder,
                    std::vector<std::string>& out_lines) {
  std::vector<std::string> paths;
  for (const std::string& p : files.FilesUnder(folder)) {
    if (HasExtension(p, ".lnk") || HasExtension(p, ".url")) paths.push_back(p);
  }
  std::sort(paths.begin(), paths.end(), PathBefore);

  std::vector<std::string> body;
  int sections = 0;
  int failures = 0;
  for (const std::string& raw_path : paths) {
    // Paths and texts go out as UTF-8 (the run's text in a Unicode run; a
    // name in the system's 8-bit code page otherwise).
    const std::string path = text.ToUtf8(raw_path);
    const LinkKind kind = LinkKindOf(raw_path);
    const std::optional<std::string> bytes = files.ReadFileBytes(raw_path, kMaxLinkFileBytes);
    std::optional<LinkProperties> link;
    std::string why;
    if (!bytes) {
      why = "it cannot be read";
    } else if (bytes->size() >= kMaxLinkFileBytes) {
      why = "it is too big to be a shortcut";
    } else if (!(link = ReadStored(text, *bytes, kind))) {
      why = kind == LinkKind::kInternetShortcut ? "it is not an internet shortcut"
                                                : "it is not a readable shell link";
    }
    std::vector<std::pair<std::string, std::string>> keys;
    if (link && SectionKeys(path, *link, kind, keys, why)) {
      body.push_back("");
      body.push_back("[Shortcut" + std::to_string(++sections) + "]");
      for (const auto& [key, value] : keys) body.push_back(key + "=" + value);
    } else {
      body.push_back("");
      body.push_back("; " + path + " was not exported: " + why);
      ++failures;
    }
  }

  out_lines = {"; The shortcuts under " + text.ToUtf8(folder) +
                   ", exported by Linkwright",
               "[Config]", "NumberOfShortcuts=" + std::to_string(sections), "DisableReplacements=1"};
  out_lines.insert(out_lines.end(), body.begin(), body.end());
  const bool ascii = std::all_of(out_lines.begin(), out_lines.end(), IsAscii);
  if (!ascii) out_lines.front().insert(0, "\xEF\xBB\xBF");
  return failures;
}

}  // namespace lw
