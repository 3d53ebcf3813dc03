#include "jobs/job_file.h"

#include <cstdint>
#include <string>

#include "common/paths.h"
#include "platform/platform.h"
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

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

std::string ReadJobString(const std::string& file, const std::string& section,
                          const std::string& key) {
  return Sys().profile->ReadString(file, section, key);
}

int32_t ConvertJobInteger(const std::string& text) {
  size_t i = 0;
  // Only blanks are skipped before the number; a trailing character of any
  // kind makes the whole value unusable.
  while (i < text.size() && text[i] == ' ') ++i;
  if (i == text.size()) return 0;

  size_t hex_start = std::string::npos;
  if (text[i] == '$' || text[i] == 'x' || text[i] == 'X') {
    hex_start = i + 1;
  } else if (text[i] == '0' && i + 1 < text.size() && (text[i + 1] == 'x' || text[i + 1] == 'X')) {
    hex_start = i + 2;
  }
  if (hex_start != std::string::npos) {
    if (hex_start >= text.size()) return 0;
    uint64_t value = 0;
    for (size_t k = hex_start; k < text.size(); ++k) {
      int d = HexDigit(text[k]);
      if (d < 0) return 0;
      value = value * 16 + static_cast<uint64_t>(d);
      if (value > 0xFFFFFFFFull) return 0;
    }
    // The digits are a 32-bit pattern: $FFFFFFFF is -1.
    return static_cast<int32_t>(static_cast<uint32_t>(value));
  }

  bool negative = false;
  if (text[i] == '+' || text[i] == '-') {
    negative = text[i] == '-';
    ++i;
  }
  if (i == text.size()) return 0;
  int64_t value = 0;
  for (size_t k = i; k < text.size(); ++k) {
    char c = text[k];
    if (c < '0' || c > '9') return 0;
    value = value * 10 + (c - '0');
    if (value > 0x80000000ll) return 0;
  }
  if (negative) value = -value;
  if (value > INT32_MAX || value < INT32_MIN) return 0;
  return static_cast<int32_t>(value);
}

int32_t ReadJobInteger(const std::string& file, const std::string& section,
                       const std::string& key) {
  return ConvertJobInteger(ReadJobString(file, section, key));
}

bool ReadJobFlag(const std::string& file, const std::string& section, const std::string& key) {
  return ReadJobInteger(file, section, key) != 0;
}

void ResetJob(TShellLink& link, tparmrec& job) {
  job.LinkFile.clear();
  job.LogPath.clear();
  job.LogOn = false;
  job.TokensOff = false;
  job.LinkCount = 1;
  job.LinkNumber = 1;
  job.LinkResult = 0;
  job.HotCtrl = false;
  job.HotAlt = false;
  job.HotShift = false;
  job.HotChar = 0;

  // The list is never ours to free here: nothing in this system allocates one.
  link.ItemIds = nullptr;
  link.CmdArgs.clear();
  link.WindowState = kShowNormal;
  link.StartFolder.clear();
  link.TargetPath.clear();
  link.Comment.clear();
  link.IconPath.clear();
  link.IconNumber = 0;
  link.HotKeyCode = 0;
}

bool ReadJobSettings(tparmrec& job) {
  static const char kConfig[] = "CONFIG";
  job.LogPath = TrimControls(ReadJobString(job.JobFile, kConfig, "LogFile"));
  job.LogOn = ReadJobFlag(job.JobFile, kConfig, "KeepLog");
  if (job.LogPath.empty() && job.LogOn) job.LogPath = ProgramFolder() + "LW_LOG.TXT";
  job.QuietOn = ReadJobFlag(job.JobFile, kConfig, "Quiet");
  job.TokensOff = ReadJobFlag(job.JobFile, kConfig, "DisableReplacements");
  job.LinkCount = ReadJobInteger(job.JobFile, kConfig, "NumberOfShortcuts");
  job.LinkNumber = 0;
  job.LinkResult = 0;
  return job.LinkCount >= -1;
}

bool ReadShortcutDefinition(TShellLink& link, tparmrec& job) {
  const std::string section = "SHORTCUT" + std::to_string(job.LinkNumber);
  const std::string& file = job.JobFile;

  link.ItemIds = nullptr;
  link.TargetPath = ReadJobString(file, section, "TargetFile");
  link.CmdArgs = ReadJobString(file, section, "Arguments");
  link.StartFolder = ReadJobString(file, section, "WorkingDirectory");
  link.IconPath = ReadJobString(file, section, "IconFile");
  link.IconNumber = ReadJobInteger(file, section, "IconIndex");
  const int32_t show = ReadJobInteger(file, section, "ShowWindow");
  job.HotCtrl = ReadJobFlag(file, section, "HotKey_Ctrl");
  job.HotAlt = ReadJobFlag(file, section, "HotKey_Alt");
  job.HotShift = ReadJobFlag(file, section, "HotKey_Shift");
  job.MakeFolder = ReadJobFlag(file, section, "ForceDir");

  // Every section stands alone: without a key character this shortcut gets no
  // hot key, rather than the one of the section before.
  const std::string hot_char = TrimControls(ReadJobString(file, section, "HotKey_Char"));
  job.HotChar = hot_char.empty() ? 0 : hot_char[0];
  link.HotKeyCode = ComposeHotKey(job);

  link.Comment = ReadJobString(file, section, "Description");

  // The minimised state is SW_SHOWMINNOACTIVE: the only minimised show command
  // that link readers honour. Unknown values open the window normally instead
  // of inheriting the previous section's state.
  switch (show) {
    case 1:
      link.WindowState = kShowMinNoActive;
      break;
    case 2:
      link.WindowState = kShowMaximized;
      break;
    default:
      link.WindowState = kShowNormal;
      break;
  }

  job.LinkFile = ReadJobString(file, section, "ShortcutFile");
  return !link.TargetPath.empty() && !job.LinkFile.empty();
}

uint16_t ComposeHotKey(tparmrec job) {
  if (job.HotChar == 0) return 0;
  uint16_t flags = 0;
  if (job.HotShift) flags |= kHotKeyShift;
  if (job.HotCtrl) flags |= kHotKeyControl;
  if (job.HotAlt) flags |= kHotKeyAlt;
  uint8_t key = static_cast<uint8_t>(job.HotChar);
  // A letter's virtual-key code is its upper-case character code, so "n"
  // means the N key.
  if (key >= 'a' && key <= 'z') key = static_cast<uint8_t>(key - 'a' + 'A');
  return static_cast<uint16_t>((flags << 8) | key);
}

}  // namespace lw
