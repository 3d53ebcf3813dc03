#ifndef LW_JOBS_SECTION_PLAN_H_
#define LW_JOBS_SECTION_PLAN_H_

// A job run turns each SHORTCUTn section into a plan first (what would happen
// to it, and why) and carries the plan out afterwards. Planning reads the job
// file, asks the token engine and looks at what is on disk at the link's
// path, but writes nothing, so a plan can be shown without touching the disk.

#include <cstdint>
#include <string>
#include <vector>

#include "jobs/job_file.h"

namespace lw {

class FileSystem;
class TokenEngine;

// What the run does with a section.
enum class SectionAction {
  kNotRead,    // the definition cannot be used (`problem` says why): reported,
               // nothing touched
  kSkip,       // a condition does not hold (`condition` names it)
  kWrite,      // the link is written (`outcome` says how it is reported)
  kUnchanged,  // the link is as the section wants it: nothing is touched
  kDelete,     // the link is removed
  kRefuse,     // the file at the link's path must not be touched (`problem`):
               // a Delete of a file that is no link, or a write over a file
               // that is no shortcut or a folder
  kPending,    // read and expanded; what is on disk not looked at yet
               // (DecideSection turns it into one of the above)
};

// How a write is reported.
enum class WriteOutcome {
  kCreated,  // "Created": a Replace, or a Create or Update where nothing was
  kUpdated,  // "Updated": an Update over a link that differs or is unreadable
};

// The decision for one section, with everything carrying it out needs.
struct SectionPlan {
  int32_t number = 0;  // n of SHORTCUTn
  SectionAction action = SectionAction::kNotRead;
  ShortcutSpec spec;       // the definition, its fields expanded when tokens are on
  bool tokens_on = false;  // the fields went through the token engine
  std::string log_path;    // the run log's path after this section's expansion
  WriteOutcome outcome = WriteOutcome::kCreated;
  // For an update: the job-file names of the properties that differ, or the
  // note "unreadable link replaced".
  std::vector<std::string> changes;
  std::string condition;  // kSkip: the first condition that failed, "Key=value" as written
  std::string problem;    // kNotRead, kRefuse: what is wrong
  // What the run warns about the section after its outcome (jobs/run_warnings.h;
  // set by the run as it reads the section).
  std::vector<std::string> warnings;
};

// Reads section `n` of the job, passes its fields through `engine` (null
// when replacements are off), tests its conditions and compares with what is at
// the link's path as its action asks. `log_path` is the run log's path as it
// stands before this section; the plan holds it after this section's
// expansion. The same as PrepareSection, then DecideSection.
SectionPlan PlanSection(const JobSettings& settings, int32_t n, const std::string& log_path,
                        TokenEngine* engine);

// The first half of PlanSection: the section read and expanded, without a
// look at the file system. The plan is kPending, or kNotRead with its
// problem.
SectionPlan PrepareSection(const JobSettings& settings, int32_t n, const std::string& log_path,
                           TokenEngine* engine);

// True when deciding a kPending `plan` looks at the file system: it has
// conditions, or its action depends on what is at the link's path. A plan
// that does not can be decided while earlier sections are still being
// written.
bool DecisionLooksAtFiles(const SectionPlan& plan);

// The second half of PlanSection: a kPending plan's conditions tested and
// its action decided from what is at the link's path. Other plans are left
// as they are.
void DecideSection(SectionPlan& plan);
// The same, looking at `files` (check mode: the file system as the earlier
// sections will have left it, jobs/foreseen_file_system.h).
void DecideSection(SectionPlan& plan, FileSystem& files);

// Passes the link's target, working folder, description, the link file, the
// log path, the icon file and the arguments, in this order, through the token
// engine; then the AppUserModelID and the values of the section's conditions.
void ExpandShortcutFields(ShortcutSpec& spec, std::string& log_path, TokenEngine& engine);

// The most a link file may hold for it to be read back; a bigger file at a
// link's path is no link this tool wrote.
constexpr size_t kMaxLinkFileBytes = 1 << 20;

}  // namespace lw

#endif  // LW_JOBS_SECTION_PLAN_H_
