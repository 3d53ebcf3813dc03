#ifndef LW_JOBS_JOB_FILE_H_
#define LW_JOBS_JOB_FILE_H_

// The job file: its CONFIG settings and its SHORTCUTn sections, read into
// values that the job run holds and hands on by reference.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "jobs/job_keys.h"
#include "jobs/log_record.h"
#include "lnk/link_properties.h"

namespace lw {

class Profile;

// What the safety check of the links a job writes does (key SafetyCheck;
// jobs/link_safety.h).
enum class SafetyCheck {
  kWarn,   // absent, empty or "Warn": each risk is a warning of its section
  kError,  // "Error": each risk is an error of its section, whose link is not written
  kOff,    // "Off": the links are not judged
};

// The check named by a SafetyCheck value (letter case ignored; empty is
// kWarn); nullopt for any other value.
std::optional<SafetyCheck> ParseSafetyCheck(const std::string& value);

// The run's settings, read once from the CONFIG section.
struct JobSettings {
  std::string JobFile;     // full path of the job file (set by the caller)
  std::string LogPath;     // run log (LogFile; the default beside the program)
  bool LogOn = false;      // KeepLog
  bool QuietOn = false;    // Quiet
  bool TokensOff = false;  // DisableReplacements
  int32_t LinkCount = 0;   // NumberOfShortcuts
  // LogFormat: the form of the log's lines; an unknown value keeps the
  // plain one (and is warned about).
  LogFormat log_format = LogFormat::kPlain;
  std::string log_format_value;  // LogFormat as written; empty when absent
  std::string StatePath;   // StateFile: empty when the job keeps no state
  SafetyCheck safety_check = SafetyCheck::kWarn;  // SafetyCheck; an unknown value warns
  std::string safety_check_value;  // SafetyCheck as written; empty when absent
};

// The four HotKey_* keys of a section.
struct HotKeyParts {
  bool ctrl = false;   // HotKey_Ctrl
  bool alt = false;    // HotKey_Alt
  bool shift = false;  // HotKey_Shift
  char key = 0;        // first character of HotKey_Char; 0 when there is none
};

// What a section asks to happen to its link (key Action).
enum class LinkAction {
  kReplace,  // absent or "Replace": the link is written whatever is there
  kCreate,   // written only when nothing exists at the link path
  kUpdate,   // written when missing or when it differs from the definition
  kDelete,   // the link is removed
  kInvalid,  // any other value
};

// One condition of a section (OnlyIfExists, OnlyIfNotExists, OnlyIf), with
// its value as written in the job file.
struct SectionCondition {
  JobKey key;
  std::string value;     // as written
  std::string expanded;  // through the token engine (the value when tokens are off)
};

// One SHORTCUTn section: the link's properties, where it goes and the
// section's own switches.
struct ShortcutSpec {
  int32_t number = 0;       // n of SHORTCUTn
  LinkProperties link;      // what the link file carries
  std::string LinkFile;     // ShortcutFile
  bool MakeFolder = false;  // ForceDir
  HotKeyParts hot_key;      // as read; link.hotkey is composed from it
  int32_t show_window = 0;  // ShowWindow as written (link.show_command follows from it)
  LinkAction action = LinkAction::kReplace;
  std::string action_value;  // Action as written; empty when absent
  // The conditions present, in the order they are tested; all must hold.
  std::vector<SectionCondition> conditions;
  std::vector<std::string> keys;  // the section's key names, as written
  std::string hot_key_text;       // HotKey as written; empty when absent
  std::string problem;            // a value that makes the section unusable
  // SafetyAllow as written: the safety rules (lnk/link_risks.h) whose risk
  // this section's link is meant to have.
  std::string safety_allow;
};

// Show commands of a link.
constexpr int32_t kShowNormal = 1;       // SW_SHOWNORMAL
constexpr int32_t kShowMaximized = 3;    // SW_SHOWMAXIMIZED
constexpr int32_t kShowMinNoActive = 7;  // SW_SHOWMINNOACTIVE

// One lookup of one value in `profile`, empty when missing (one profile
// lookup; nothing cached here).
std::string ReadJobString(Profile& profile, const std::string& file, const std::string& section,
                          const std::string& key);
// ReadJobString converted to a 32-bit integer (decimal, or hexadecimal after
// $, x, X, 0x or 0X); 0 when missing or not a number.
int32_t ReadJobInteger(Profile& profile, const std::string& file, const std::string& section,
                       const std::string& key);
// ReadJobInteger is not 0.
bool ReadJobFlag(Profile& profile, const std::string& file, const std::string& section,
                 const std::string& key);
// The integer conversion of a value text, as ReadJobInteger applies it; 0
// when the text is not a number.
int32_t ConvertJobInteger(const std::string& text);
// The same, with nullopt when the text is not a number (empty, letters, out
// of range...).
std::optional<int32_t> ParseJobInteger(const std::string& text);

// Reads the CONFIG section of settings.JobFile through `profile` into
// `settings`; false only when NumberOfShortcuts < -1. The keys that came
// after the first release (LogFormat, StateFile) are looked up only when
// the section's key list holds them. The log's default is
// LW_LOG.TXT in the folder of `program_path` (the program file's full path,
// FileSystem::ProgramPath).
bool ReadJobSettings(Profile& profile, const std::string& program_path, JobSettings& settings);

// Reads section "SHORTCUT" + `n` of settings.JobFile through `profile` into
// a fresh `spec`;
// false when the section is not usable: its Action is not one of the four,
// its HotKey cannot be read, ShortcutFile is empty, or TargetFile is empty
// for any action but Delete.
// Every field is read whatever the result. Each section stands alone: a
// missing or blank HotKey_Char gives no hot key, and ShowWindow 0, 1, 2 give
// kShowNormal, kShowMinNoActive, kShowMaximized, any other value kShowNormal.
// The keys are those of the table (job_keys.h), looked up in its order; the
// ones that came after the first release (Action, the conditions, HotKey,
// RunAsAdmin, AppUserModelID, PreventPinning) only when the section's key
// list holds them. HotKey wins over the HotKey_* keys.
bool ReadShortcutDefinition(Profile& profile, const JobSettings& settings, int32_t n,
                            ShortcutSpec& spec);

// What is wrong with a definition that ReadShortcutDefinition refused:
// "section missing", "TargetFile missing", "ShortcutFile missing",
// "TargetFile and ShortcutFile missing", or the Action value that is not one
// of the four. Looks the section up in the job file only for the first case.
std::string DefinitionProblem(Profile& profile, const JobSettings& settings,
                              const ShortcutSpec& spec);

// The action named by an Action value (letter case ignored; empty is Replace).
LinkAction ParseLinkAction(const std::string& value);

// Modifiers (Shift 0x01, Ctrl 0x02, Alt 0x04) in the high byte, the key code of
// the key character in the low byte (a letter a-z gives its capital's code);
// 0 when there is no key character.
uint16_t ComposeHotKey(const HotKeyParts& parts);

}  // namespace lw

#endif  // LW_JOBS_JOB_FILE_H_
