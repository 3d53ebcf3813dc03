#ifndef LW_JOBS_JOB_FILE_H_
#define LW_JOBS_JOB_FILE_H_

#include <cstdint>
#include <string>

namespace lw {

// The job record: the run's settings and the current section's job-level fields.
struct tparmrec {
  std::string JobFile;   // full path of the job file
  std::string LinkFile;  // shortcut file of the current section (ShortcutFile)
  std::string LogPath;   // run log (LogFile)
  bool LogOn = false;    // KeepLog
  bool QuietOn = false;  // Quiet
  bool TokensOff = false;  // DisableReplacements
  bool HotCtrl = false;    // HotKey_Ctrl
  bool HotAlt = false;     // HotKey_Alt
  bool HotShift = false;   // HotKey_Shift
  char HotChar = 0;        // first character of HotKey_Char
  int32_t LinkResult = 0;  // HRESULT of the last shortcut write
  int32_t LinkCount = 0;   // NumberOfShortcuts
  int32_t LinkNumber = 0;  // n of the section SHORTCUTn being handled
  bool MakeFolder = false;  // ForceDir
};

// Show commands of the link record.
constexpr int32_t kShowNormal = 1;          // SW_SHOWNORMAL
constexpr int32_t kShowMaximized = 3;       // SW_SHOWMAXIMIZED
constexpr int32_t kShowMinNoActive = 7;     // SW_SHOWMINNOACTIVE

// The link record: the properties of the shortcut being written.
struct TShellLink {
  std::string CmdArgs;        // Arguments
  int32_t WindowState = 0;    // show command
  std::string StartFolder;    // WorkingDirectory
  void* ItemIds = nullptr;    // always none in this system
  std::string TargetPath;     // TargetFile
  std::string Comment;        // Description
  std::string IconPath;       // IconFile
  int32_t IconNumber = 0;     // IconIndex
  uint16_t HotKeyCode = 0;    // modifiers in the high byte, key code in the low byte
};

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

void ResetJob(TShellLink& link, tparmrec& job);
// Reads the CONFIG section of job.JobFile; false only when NumberOfShortcuts < -1.
bool ReadJobSettings(tparmrec& job);
// Reads section "SHORTCUT" + job.LinkNumber; false when TargetFile or ShortcutFile is empty.
// Every field is read whatever the result. Each section stands alone: a missing
// or blank HotKey_Char gives no hot key (HotChar 0, HotKeyCode 0), and ShowWindow
// 0, 1, 2 give kShowNormal, kShowMinNoActive, kShowMaximized, any other value
// kShowNormal.
bool ReadShortcutDefinition(TShellLink& link, tparmrec& job);
// Modifiers (Shift 0x01, Ctrl 0x02, Alt 0x04) in the high byte, the key code of
// HotChar in the low byte (a letter a-z gives its capital's code); 0 when HotChar is 0.
uint16_t ComposeHotKey(tparmrec job);

}  // namespace lw

#endif  // LW_JOBS_JOB_FILE_H_
