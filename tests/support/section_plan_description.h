#ifndef LW_SUPPORT_SECTION_PLAN_DESCRIPTION_H_
#define LW_SUPPORT_SECTION_PLAN_DESCRIPTION_H_

// A section plan as text, for tests that state a whole plan in one
// expectation.

#include <string>
#include <vector>

#include "jobs/section_plan.h"

namespace lw {

// The plan as text, one line per fact: the section and its action first, then
// each property the link would carry, named by its job-file key.
std::vector<std::string> DescribeSectionPlan(const SectionPlan& plan);

}  // namespace lw

#endif  // LW_SUPPORT_SECTION_PLAN_DESCRIPTION_H_
