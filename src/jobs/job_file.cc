#include "jobs/job_file.h"

#include <cstdint>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "common/ascii_case.h"
#include "common/paths.h"
#include "jobs/hot_key.h"
#include "platform/profile.h"

namespace lw {
namespace {

constexpr uint16_t kHotKeyShift = 0x01;    // HOTKEYF_SHIFT
constexpr uint16_t kHotKeyControl = 0x02;  // HOTKEYF_CONTROL
constexpr uint16_t kHotKeyAlt = 0x04;      // HOTKEYF_ALT

// Drops every character with a code of 32 or less (blanks and control
// characters) from both ends.
std::string TrimControls(const std::string& text) {
  size_t begin = 0;
  size_t end = text.size();
  while (begin < end && static_cast<unsigned char>(text[begin]) <= 32) ++begin;
  while (end > begin && static_cast<unsigned char>(text[end - 1]) <= 32) --end;
  return text.substr(begin, end - begin);
}

// A name without the spaces and tabs around it (the blanks the lookup
// ignores).
std::string_view TrimSpacesTabs(std::string_view t) {
  while (!t.empty() && (t.front() == ' ' || t.front() == '\t')) t.remove_prefix(1);
  while (!t.empty() && (t.back() == ' ' || t.back() == '\t')) t.remove_suffix(1);
  return t;
}

// Names of sections, keys and actions compare without regard to the letter
// case of a to z, after the blanks the lookup ignores.
bool SameKeyName(std::string_view a, std::string_view b) {
  return SameAsciiNoCase(TrimSpacesTabs(a), TrimSpacesTabs(b));
}

// The keys that came after the first release, in the order they are read,
// and their places in that list.
enum OptionalKey { kActionKey, kHotKeyKey, kRunAsAdminKey, kAppUserModelIdKey, kPreventPinningKey,
                   kFirstConditionKey };
constexpr std::string_view kOptionalKeys[] = {
    "Action", "HotKey", "RunAsAdmin", "AppUserModelID", "PreventPinning",
    "OnlyIfExists", "OnlyIfNotExists", "OnlyIf"};

// The first letters of the optional keys (capitals), bit 0 for A.
constexpr uint32_t OptionalFirstLetters() {
  uint32_t bits = 0;
  for (std::string_view key : kOptionalKeys) bits |= uint32_t{1} << (key[0] - 'A');
  return bits;
}
constexpr uint32_t kOptionalFirstLetters = OptionalFirstLetters();

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

std::string ReadJobString(Profile& profile, const std::string& file, const std::string& section,
                          const std::string& key) {
  return profile.ReadString(file, section, key);
}

std::optional<int32_t> ParseJobInteger(const std::string& text) {
  size_t i = 0;
  // Only blanks are skipped before the number; a trailing character of any
  // kind makes the whole value unusable.
  while (i < text.size() && text[i] == ' ') ++i;
  if (i == text.size()) return std::nullopt;

  size_t hex_start = std::string::npos;
  if (text[i] == '$' || text[i] == 'x' || text[i] == 'X') {
    hex_start = i + 1;
  } else if (text[i] == '0' && i + 1 < text.size() && (text[i + 1] == 'x' || text[i + 1] == 'X')) {
    hex_start = i + 2;
  }
  if (hex_start != std::string::npos) {
    if (hex_start >= text.size()) return std::nullopt;
    uint64_t value = 0;
    for (size_t k = hex_start; k < text.size(); ++k) {
      int d = HexDigit(text[k]);
      if (d < 0) return std::nullopt;
      value = value * 16 + static_cast<uint64_t>(d);
      if (value > 0xFFFFFFFFull) return std::nullopt;
    }
    // The digits are a 32-bit pattern: $FFFFFFFF is -1.
    return static_cast<int32_t>(static_cast<uint32_t>(value));
  }

  bool negative = false;
  if (text[i] == '+' || text[i] == '-') {
    negative = text[i] == '-';
    ++i;
  }
  if (i == text.size()) return std::nullopt;
  int64_t value = 0;
  for (size_t k = i; k < text.size(); ++k) {
    char c = text[k];
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
    if (value > 0x80000000ll) return std::nullopt;
  }
  if (negative) value = -value;
  if (value > INT32_MAX || value < INT32_MIN) return std::nullopt;
  return static_cast<int32_t>(value);
}

int32_t ConvertJobInteger(const std::string& text) { return ParseJobInteger(text).value_or(0); }

int32_t ReadJobInteger(Profile& profile, const std::string& file, const std::string& section,
                       const std::string& key) {
  return ConvertJobInteger(ReadJobString(profile, file, section, key));
}

bool ReadJobFlag(Profile& profile, const std::string& file, const std::string& section,
                 const std::string& key) {
  return ReadJobInteger(profile, file, section, key) != 0;
}

bool ReadJobSettings(Profile& profile, JobSettings& settings) {
  static const char kConfig[] = "CONFIG";
  const std::string& file = settings.JobFile;
  settings.LogPath = TrimControls(ReadJobString(profile, file, kConfig, "LogFile"));
  settings.LogOn = ReadJobFlag(profile, file, kConfig, "KeepLog");
  if (settings.LogPath.empty() && settings.LogOn) settings.LogPath = ProgramFolder() + "LW_LOG.TXT";
  settings.QuietOn = ReadJobFlag(profile, file, kConfig, "Quiet");
  settings.TokensOff = ReadJobFlag(profile, file, kConfig, "DisableReplacements");
  settings.LinkCount = ReadJobInteger(profile, file, kConfig, "NumberOfShortcuts");
  return settings.LinkCount >= -1;
}

bool ReadShortcutDefinition(Profile& profile, const JobSettings& settings, int32_t n,
                            ShortcutSpec& spec) {
  const std::string section = "SHORTCUT" + std::to_string(n);
  // One state of the job file answers every key of the section.
  const std::unique_ptr<ProfileSection> values = profile.ReadSection(settings.JobFile, section);
  auto read = [&values](std::string_view key) { return values->ReadString(key); };
  auto read_integer = [&read](std::string_view key) { return ConvertJobInteger(read(key)); };
  auto read_flag = [&read_integer](std::string_view key) { return read_integer(key) != 0; };
  spec = ShortcutSpec{};
  spec.number = n;
  LinkProperties& link = spec.link;

  link.target = read("TargetFile");
  link.arguments = read("Arguments");
  link.working_directory = read("WorkingDirectory");
  link.icon_path = read("IconFile");
  link.icon_index = read_integer("IconIndex");
  const int32_t show = read_integer("ShowWindow");
  spec.hot_key.ctrl = read_flag("HotKey_Ctrl");
  spec.hot_key.alt = read_flag("HotKey_Alt");
  spec.hot_key.shift = read_flag("HotKey_Shift");
  spec.MakeFolder = read_flag("ForceDir");

  // Every section stands alone: without a key character this shortcut gets no
  // hot key, rather than the one of the section before.
  const std::string hot_char = TrimControls(read("HotKey_Char"));
  spec.hot_key.key = hot_char.empty() ? 0 : hot_char[0];
  link.hotkey = ComposeHotKey(spec.hot_key);

  link.description = read("Description");
  spec.show_window = show;

  // The minimised state is SW_SHOWMINNOACTIVE: the only minimised show command
  // that link readers honour. Unknown values open the window normally instead
  // of inheriting the previous section's state.
  switch (show) {
    case 1:
      link.show_command = kShowMinNoActive;
      break;
    case 2:
      link.show_command = kShowMaximized;
      break;
    default:
      link.show_command = kShowNormal;
      break;
  }

  spec.LinkFile = read("ShortcutFile");

  // One enumeration instead of a lookup per optional key: a job that uses
  // none of them costs the same lookups as it always did. The list is gone
  // through once, each name compared only with the optional keys of its
  // first letter (most names start with another).
  spec.keys = values->KeyNames();
  bool present[std::size(kOptionalKeys)] = {};
  for (const std::string& k : spec.keys) {
    const std::string_view name = TrimSpacesTabs(k);
    if (name.empty()) continue;
    const char first = AsciiUpper(name[0]);
    if (first < 'A' || first > 'Z' || ((kOptionalFirstLetters >> (first - 'A')) & 1) == 0) continue;
    for (size_t i = 0; i < std::size(kOptionalKeys); ++i) {
      if (!present[i] && first == kOptionalKeys[i][0] && SameAsciiNoCase(name, kOptionalKeys[i])) {
        present[i] = true;
      }
    }
  }
  if (present[kActionKey]) {
    spec.action_value = read("Action");
    spec.action = ParseLinkAction(spec.action_value);
  }
  if (present[kHotKeyKey]) {
    spec.hot_key_text = read("HotKey");
    if (!spec.hot_key_text.empty()) {
      const HotKeyReading hot = ParseHotKey(spec.hot_key_text);
      if (hot.problem.empty()) {
        link.hotkey = hot.hotkey;
      } else {
        spec.problem = hot.problem;
      }
    }
  }
  if (present[kRunAsAdminKey]) link.run_as_admin = read_flag("RunAsAdmin");
  if (present[kAppUserModelIdKey]) link.app_user_model_id = read("AppUserModelID");
  if (present[kPreventPinningKey]) link.prevent_pinning = read_flag("PreventPinning");
  for (size_t i = kFirstConditionKey; i < std::size(kOptionalKeys); ++i) {  // in this order
    if (!present[i]) continue;
    const std::string value = read(kOptionalKeys[i]);
    spec.conditions.push_back({std::string(kOptionalKeys[i]), value, value});
  }

  if (spec.action == LinkAction::kInvalid || !spec.problem.empty() || spec.LinkFile.empty()) {
    return false;
  }
  return spec.action == LinkAction::kDelete || !link.target.empty();
}

std::string DefinitionProblem(Profile& profile, const JobSettings& settings,
                              const ShortcutSpec& spec) {
  if (spec.action == LinkAction::kInvalid) {
    return "Action=" + spec.action_value + " is not Create, Replace, Update or Delete";
  }
  if (!spec.problem.empty()) return spec.problem;
  const bool no_target = spec.link.target.empty() && spec.action != LinkAction::kDelete;
  const bool no_link = spec.LinkFile.empty();
  if (no_target && no_link) {
    const std::string section = "SHORTCUT" + std::to_string(spec.number);
    for (const std::string& name : profile.SectionNames(settings.JobFile)) {
      if (SameKeyName(name, section)) return "TargetFile and ShortcutFile missing";
    }
    return "section missing";
  }
  if (no_target) return "TargetFile missing";
  if (no_link) return "ShortcutFile missing";
  return std::string();
}

LinkAction ParseLinkAction(const std::string& value) {
  if (value.empty() || SameKeyName(value, "Replace")) return LinkAction::kReplace;
  if (SameKeyName(value, "Create")) return LinkAction::kCreate;
  if (SameKeyName(value, "Update")) return LinkAction::kUpdate;
  if (SameKeyName(value, "Delete")) return LinkAction::kDelete;
  return LinkAction::kInvalid;
}

uint16_t ComposeHotKey(const HotKeyParts& parts) {
  if (parts.key == 0) return 0;
  uint16_t flags = 0;
  if (parts.shift) flags |= kHotKeyShift;
  if (parts.ctrl) flags |= kHotKeyControl;
  if (parts.alt) flags |= kHotKeyAlt;
  uint8_t key = static_cast<uint8_t>(parts.key);
  // A letter's virtual-key code is its upper-case character code, so "n"
  // means the N key.
  if (key >= 'a' && key <= 'z') key = static_cast<uint8_t>(key - 'a' + 'A');
  return static_cast<uint16_t>((flags << 8) | key);
}

}  // namespace lw
