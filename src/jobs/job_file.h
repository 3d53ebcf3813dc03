#ifndef LW_JOBS_JOB_FILE_H_
#define LW_JOBS_JOB_FILE_H_

// The job file: its CONFIG settings and its SHORTCUTn sections, read into
// values that the job run holds and hands on by reference.

#include <cstdint>
#include <string>

#include "lnk/link_properties.h"

namespace lw {

// The run's settings, read once from the CONFIG section.
struct JobSettings {
  std::string JobFile;     // full path of the job file (set by the caller)
  std::string LogPath;     // run log (LogFile; the default beside the program)
  bool LogOn = false;      // KeepLog
  bool QuietOn = false;    // Quiet
  bool TokensOff = false;  // DisableReplacements
  int32_t LinkCount = 0;   // NumberOfShortcuts
};

// The four HotKey_* keys of a section.
struct HotKeyParts {
  bool ctrl = false;   // HotKey_Ctrl
  bool alt = false;    // HotKey_Alt
  bool shift = false;  // HotKey_Shift
  char key = 0;        // first character of HotKey_Char; 0 when there is none
};

// One SHORTCUTn section: the link's properties, where it goes and the
// section's own switches.
struct ShortcutSpec {
  int32_t number = 0;       // n of SHORTCUTn
  LinkProperties link;      // what the link file carries
  std::string LinkFile;     // ShortcutFile
  bool MakeFolder = false;  // ForceDir
  HotKeyParts hot_key;      // as read; link.hotkey is composed from it
};

// Show commands of a link.
constexpr int32_t kShowNormal = 1;       // SW_SHOWNORMAL
constexpr int32_t kShowMaximized = 3;    // SW_SHOWMAXIMIZED
constexpr int32_t kShowMinNoActive = 7;  // SW_SHOWMINNOACTIVE

// One lookup of one value, empty when missing (one profile lookup; nothing cached here).
std::string ReadJobString(const std::string& file, const std::string& section,
                          const std::string& key);
// ReadJobString converted to a 32-bit integer (decimal, or hexadecimal after
// $, x, X, 0x or 0X); 0 when missing or not a number.
int32_t ReadJobInteger(const std::string& file, const std::string& section,
                       const std::string& key);
// ReadJobInteger is not 0.
bool ReadJobFlag(const std::string& file, const std::string& section, const std::string& key);
// The integer conversion of a value text, as ReadJobInteger applies it.
int32_t ConvertJobInteger(const std::string& text);

// Reads the CONFIG section of settings.JobFile into `settings`; false only
// when NumberOfShortcuts < -1.
bool ReadJobSettings(JobSettings& settings);

// Reads section "SHORTCUT" + `n` of settings.JobFile into a fresh `spec`;
// false when TargetFile or ShortcutFile is empty. Every field is read whatever
// the result. Each section stands alone: a missing or blank HotKey_Char gives
// no hot key, and ShowWindow 0, 1, 2 give kShowNormal, kShowMinNoActive,
// kShowMaximized, any other value kShowNormal.
bool ReadShortcutDefinition(const JobSettings& settings, int32_t n, ShortcutSpec& spec);

// Modifiers (Shift 0x01, Ctrl 0x02, Alt 0x04) in the high byte, the key code of
// the key character in the low byte (a letter a-z gives its capital's code);
// 0 when there is no key character.
uint16_t ComposeHotKey(const HotKeyParts& parts);

}  // namespace lw

#endif  // LW_JOBS_JOB_FILE_H_
