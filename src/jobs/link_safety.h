#ifndef LW_JOBS_LINK_SAFETY_H_
#define LW_JOBS_LINK_SAFETY_H_

// The safety check of the links a job writes: the risk rules of
// lnk/link_risks.h applied to each section's link as the run will write it,
// as [Config] SafetyCheck says (warnings, errors, or not at all), less the
// rules a section allows by name (SafetyAllow).

#include <string>
#include <vector>

#include "lnk/link_risks.h"

namespace lw {

struct JobSettings;
struct ShortcutSpec;

// The risks of the link `spec` writes (its fields expanded) that its
// SafetyAllow does not name, in rule order; none for a section that deletes
// its link or whose Action cannot be read, and none with SafetyCheck=Off.
std::vector<lnk::LinkRisk> UnallowedRisks(const JobSettings& settings, const ShortcutSpec& spec);

// A risk as a section's warning or error says it:
// "unsafe link (NAME): text; SafetyAllow=NAME keeps it quiet".
std::string SafetyText(const lnk::LinkRisk& risk);

// The words of SafetyAllow (separated by ";", "," or blanks) that name no
// rule, as written.
std::vector<std::string> UnknownSafetyNames(const ShortcutSpec& spec);

}  // namespace lw

#endif  // LW_JOBS_LINK_SAFETY_H_
