#ifndef LW_JOBS_SECTION_PLAN_H_
#define LW_JOBS_SECTION_PLAN_H_

// A job run turns each SHORTCUTn section into a plan first (what would happen
// to it, and with which values) and carries the plan out afterwards. Planning
// reads the job file and asks the token engine, but writes nothing, so a plan
// can be shown without touching the disk.

#include <cstdint>
#include <string>
#include <vector>

#include "jobs/job_file.h"

namespace lw {

class TokenEngine;

// What the run does with a section.
enum class SectionAction {
  kNotRead,  // the section is missing, or names no target or no link file:
             // it is reported and nothing is written
  kWrite,    // the link is written, whatever is at its path now
};

// The decision for one section, with everything carrying it out needs.
struct SectionPlan {
  int32_t number = 0;                              // n of SHORTCUTn
  SectionAction action = SectionAction::kNotRead;
  ShortcutSpec spec;         // the definition, its fields expanded when tokens are on
  bool tokens_on = false;    // the fields went through the token engine
  std::string log_path;      // the run log's path after this section's expansion
};

// Reads section `n` of the job, passes its fields through `engine` (null
// when replacements are off), and decides what to do. `log_path` is the run
// log's path as it stands before this section; the plan holds it after this
// section's expansion.
SectionPlan PlanSection(const JobSettings& settings, int32_t n, const std::string& log_path,
                        TokenEngine* engine);

// Passes the link's target, working folder, description, the link file, the
// log path, the icon file and the arguments, in this order, through the token
// engine.
void ExpandShortcutFields(ShortcutSpec& spec, std::string& log_path, TokenEngine& engine);

// The plan as text, one line per fact: the section and its action first, then
// each property the link would carry, named by its job-file key.
std::vector<std::string> DescribeSectionPlan(const SectionPlan& plan);

}  // namespace lw

#endif  // LW_JOBS_SECTION_PLAN_H_
