#include "jobs/job_check.h"

#include <algorithm>
#include <cstdio>
#include <optional>

#include "common/ascii_case.h"
#include "common/paths.h"
#include "jobs/hot_key.h"
#include "jobs/link_compare.h"
#include "jobs/run_context.h"
#include "lnk/text_codec.h"
#include "platform/file_system.h"
#include "platform/profile.h"
#include "platform/run_text.h"
#include "tokens/token_engine.h"

namespace lw {
namespace {

size_t EditDistance(const std::string& a, const std::string& b) {
  std::vector<size_t> row(b.size() + 1);
  for (size_t j = 0; j <= b.size(); ++j) row[j] = j;
  for (size_t i = 1; i <= a.size(); ++i) {
    size_t diagonal = row[0];
    row[0] = i;
    for (size_t j = 1; j <= b.size(); ++j) {
      const size_t up = row[j];
      row[j] = std::min({row[j] + 1, row[j - 1] + 1,
                         diagonal + (AsciiUpper(a[i - 1]) == AsciiUpper(b[j - 1]) ? 0 : 1)});
      diagonal = up;
    }
  }
  return row[b.size()];
}

// The number in "SHORTCUTn" (letter case ignored, no leading zeros); 0 when
// the name is not one.
int32_t ShortcutSectionNumber(const std::string& name) {
  static const std::string kPrefix = "SHORTCUT";
  if (name.size() <= kPrefix.size() || !SameAsciiNoCase(name.substr(0, kPrefix.size()), kPrefix)) return 0;
  const std::string digits = name.substr(kPrefix.size());
  if (digits[0] == '0' || digits.size() > 9) return 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return 0;
  }
  return std::stoi(digits);
}

void UnknownKeys(const std::vector<std::string>& keys, const std::vector<std::string>& known,
                 const std::string& where, std::vector<CheckFinding>& out) {
  for (const std::string& key : keys) {
    if (std::any_of(known.begin(), known.end(),
                    [&key](const std::string& k) { return SameAsciiNoCase(k, key); })) {
      continue;
    }
    std::string text = "unknown key " + key;
    const std::string nearest = NearestKnownKey(key, known);
    if (!nearest.empty()) text += " (did you mean " + nearest + "?)";
    out.push_back({false, where, text});
  }
}

bool IsInteger(const std::string& text) { return ParseJobInteger(text).has_value(); }

// The tokens written in `text` ("#NAME#", letter case ignored) whose value is
// empty, in table order. Only the providers of the names written are asked.
std::vector<std::string> EmptyTokensIn(const std::string& text, TokenEngine& tokens) {
  std::vector<std::string> empty;
  for (const std::string& name : tokens.Names()) {
    auto it = std::search(text.begin(), text.end(), name.begin(), name.end(),
                          [](char a, char b) { return AsciiUpper(a) == AsciiUpper(b); });
    if (it == text.end()) continue;
    const std::optional<std::string> value = tokens.Value(name);
    if (value && value->empty()) empty.push_back(name);
  }
  return empty;
}

// The shell converts a link's path into MAX_PATH (260) UTF-16 units, its
// terminating zero included.
constexpr size_t kMaxLinkPathUnits = 259;

}  // namespace

std::string CheckFinding::Line() const {
  return std::string(error ? "Error" : "Warning") + " [" + where + "]: " + text;
}

const std::vector<std::string>& KnownConfigKeys() {
  static const std::vector<std::string> keys = {"NumberOfShortcuts", "LogFile", "KeepLog", "Quiet",
                                                "DisableReplacements"};
  return keys;
}

const std::vector<std::string>& KnownSectionKeys() {
  static const std::vector<std::string> keys = {
      "TargetFile",   "Arguments",    "WorkingDirectory", "Description",  "IconFile",
      "IconIndex",    "ShowWindow",   "HotKey_Ctrl",      "HotKey_Alt",   "HotKey_Shift",
      "HotKey_Char",  "ShortcutFile", "ForceDir",         "Action",       "OnlyIfExists",
      "OnlyIfNotExists", "OnlyIf",    "HotKey",           "RunAsAdmin",   "AppUserModelID",
      "PreventPinning"};
  return keys;
}

std::string NearestKnownKey(const std::string& key, const std::vector<std::string>& known) {
  std::string best;
  size_t best_distance = SIZE_MAX;
  for (const std::string& k : known) {
    const size_t d = EditDistance(key, k);
    if (d < best_distance) {
      best_distance = d;
      best = k;
    }
  }
  // One slip in four letters, at least one and at most three.
  const size_t allowed = std::clamp<size_t>(key.size() / 4, 1, 3);
  return best_distance <= allowed ? best : std::string();
}

std::vector<CheckFinding> CheckJobSettings(Profile& profile, const JobSettings& settings,
                                           bool settings_ok) {
  std::vector<CheckFinding> out;
  UnknownKeys(profile.KeyNames(settings.JobFile, "CONFIG"), KnownConfigKeys(), "Config", out);
  if (!settings_ok) {
    out.push_back({true, "Config",
                   "NumberOfShortcuts=" + std::to_string(settings.LinkCount) +
                       " is below -1: a run refuses the job"});
    return out;
  }
  const int32_t handled = std::max<int32_t>(settings.LinkCount, 1);
  int32_t sections = 0;
  for (const std::string& name : profile.SectionNames(settings.JobFile)) {
    const int32_t n = ShortcutSectionNumber(name);
    if (n == 0) continue;
    ++sections;
    if (n > handled) {
      out.push_back({false, "Config",
                     "[" + name + "] is beyond NumberOfShortcuts=" + std::to_string(handled) +
                         " and is never read"});
    }
  }
  const std::string count = ReadJobString(profile, settings.JobFile, "CONFIG", "NumberOfShortcuts");
  if (count.empty() && sections > 1) {
    out.push_back({false, "Config", "NumberOfShortcuts is missing: only [SHORTCUT1] is read"});
  }
  return out;
}

std::vector<CheckFinding> CheckSection(const RunContext& run, const JobSettings& settings,
                                       const SectionPlan& plan, TokenEngine* tokens,
                                       SectionCheckContext& context) {
  std::vector<CheckFinding> out;
  const std::string where = "SHORTCUT" + std::to_string(plan.number);
  const ShortcutSpec& spec = plan.spec;
  UnknownKeys(spec.keys, KnownSectionKeys(), where, out);
  if (plan.action == SectionAction::kNotRead) return out;

  // Values the reader turns into a default without a word.
  const std::string& file = settings.JobFile;
  const std::string show = ReadJobString(run.profile, file, where, "ShowWindow");
  if (!show.empty() && spec.show_window != 0 && spec.show_window != 1 && spec.show_window != 2) {
    out.push_back({false, where, "ShowWindow=" + show + " is not 0, 1 or 2: the window opens normally"});
  } else if (!show.empty() && !IsInteger(show)) {
    out.push_back({false, where, "ShowWindow=" + show + " is not a number: the window opens normally"});
  }
  const std::string icon_index = ReadJobString(run.profile, file, where, "IconIndex");
  if (!icon_index.empty() && !IsInteger(icon_index)) {
    out.push_back({false, where, "IconIndex=" + icon_index + " is not a number: 0 is used"});
  }
  const std::string hot_char = ReadJobString(run.profile, file, where, "HotKey_Char");
  const HotKeyParts& hk = spec.hot_key;
  if (!spec.hot_key_text.empty()) {
    // HotKey wins; the HotKey_* keys of the same section are not used.
  } else if (hot_char.size() > 1) {
    out.push_back({false, where, "HotKey_Char=" + hot_char + ": only its first character counts"});
  }
  if (hk.key == 0 && (hk.ctrl || hk.alt || hk.shift)) {
    out.push_back({false, where, "HotKey_Ctrl, HotKey_Alt or HotKey_Shift without HotKey_Char: no hot key"});
  } else if (hk.key != 0 && !hk.ctrl && !hk.alt) {
    out.push_back({false, where, "hot key " + HotKeyName(spec.link.hotkey) +
                                     " has no Ctrl or Alt: Windows does not start shortcuts with it"});
  }
  const uint16_t hotkey = spec.link.hotkey;
  if (hotkey != 0 && plan.action != SectionAction::kDelete && plan.action != SectionAction::kSkip) {
    auto [it, first] = context.hot_keys.emplace(hotkey, plan.number);
    if (!first) {
      out.push_back({false, where, "hot key " + HotKeyName(hotkey) + " is also used by [SHORTCUT" +
                                       std::to_string(it->second) + "]"});
    }
  }

  // Tokens of the link's path that are empty on this system.
  if (tokens != nullptr) {
    for (const std::string& name : EmptyTokensIn(ReadJobString(run.profile, file, where, "ShortcutFile"), *tokens)) {
      out.push_back({false, where, name + " in ShortcutFile is empty on this system"});
    }
  }

  if (plan.action != SectionAction::kWrite) return out;
  if (LinkKindOf(spec.LinkFile) == LinkKind::kInternetShortcut) {
    for (const char* key : {"Arguments", "WorkingDirectory", "Description", "ShowWindow", "HotKey",
                            "HotKey_Char", "RunAsAdmin", "AppUserModelID", "PreventPinning"}) {
      if (!ReadJobString(run.profile, file, where, key).empty()) {
        out.push_back({false, where, std::string(key) + " is not part of a .url file and is left out"});
      }
    }
  }
  FileSystem& files = run.files;
  if (lnk::Utf8ToUtf16(run.text.ToUtf8(spec.LinkFile)).size() > kMaxLinkPathUnits) {
    out.push_back({true, where, "the link's path is longer than 259 characters"});
  }
  const std::string folder = FolderPart(spec.LinkFile);
  if (!spec.MakeFolder && !folder.empty() && !files.FolderExists(folder)) {
    out.push_back({true, where, "folder " + folder + " does not exist; ForceDir=1 creates it"});
  }
  const LinkProperties& link = spec.link;
  if (LinkKindOf(spec.LinkFile) == LinkKind::kShellLink &&
      files.IsOnLocalFixedDrive(link.target) && !files.FileExists(link.target) &&
      !files.FolderExists(link.target)) {
    out.push_back({false, where, "TargetFile " + link.target + " does not exist"});
  }
  if (!link.icon_path.empty() && files.IsOnLocalFixedDrive(link.icon_path) &&
      !files.FileExists(link.icon_path)) {
    out.push_back({false, where, "IconFile " + link.icon_path + " does not exist"});
  }
  return out;
}

}  // namespace lw
