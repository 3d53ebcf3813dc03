#ifndef LW_JOBS_STATE_FILE_H_
#define LW_JOBS_STATE_FILE_H_

// The state file (StateFile in [Config]): what a job's last run left, so the
// next run can remove the shortcuts the job no longer applies. Its text, and
// only its text: reading it back is pure and refuses anything it did not
// write (docs/job-files.md, "The state file", describes the format).
//
//   Linkwright state 1
//   <sha-256 of the link's bytes>\t<section>\t<full path>
//   ...
//   end <number of records>
//
// UTF-8, every line ending in a line feed (a carriage return before it is
// taken too, for a file saved by an editor). In the section and the path, a
// "%" and every byte below 0x20 are written as "%" and two upper-case
// hexadecimal digits, so that no name can break a line or a field.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lw {

// One shortcut a run left as the job wants it.
struct StateRecord {
  std::string hash;     // Sha256Hex of its bytes as the run left them
  std::string section;  // the section that made or kept it ("SHORTCUT3")
  std::string path;     // its full path, UTF-8
  bool operator==(const StateRecord&) const = default;
};

// The first line of a state file of the version this program writes.
constexpr std::string_view kStateFileHeader = "Linkwright state 1";

// The state file's text for `records`, in their order.
std::string FormatStateFile(const std::vector<StateRecord>& records);

// The records of a state file's text; nullopt when it is not one this program
// wrote (another version, a damaged or cut-off file), with why in `why` when
// given ("line 3 is not a record"...).
std::optional<std::vector<StateRecord>> ParseStateFile(std::string_view text, std::string* why = nullptr);

}  // namespace lw

#endif  // LW_JOBS_STATE_FILE_H_
