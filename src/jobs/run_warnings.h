#ifndef LW_JOBS_RUN_WARNINGS_H_
#define LW_JOBS_RUN_WARNINGS_H_

// What a run warns about a section as it reads it, and check mode with the
// same words: mistakes that leave the job working, but not as its writer
// meant.

#include <string>
#include <vector>

#include "jobs/job_file.h"
#include "jobs/section_plan.h"

namespace lw {

// The warnings about the section of `plan` (read, not decided): each key the
// section holds that this version does not know, with the known key nearest
// to it ("unknown key Descripton (did you mean Description?)"), and a
// TargetFile written as a quoted path followed by more text (see
// QuotedTargetAdvice, which names the section's lines as written, tokens
// unexpanded). Texts without the "Warning [SHORTCUTn]: " before them. Judges
// the section as the reader kept it (plan.spec.written): the job file is not
// read again.
std::vector<std::string> SectionWarnings(const SectionPlan& plan);

// The advice for a TargetFile that begins with a path in quotes and goes on
// after them (`"C:\Program Files\App\app.exe" /silent`): the whole text
// becomes the link's target, so the link starts nothing. It names the
// TargetFile and Arguments lines to write instead (the text after the quotes
// first, then `arguments`, the section's Arguments, as written). Empty for
// any other target.
std::string QuotedTargetAdvice(const std::string& target, const std::string& arguments);

}  // namespace lw

#endif  // LW_JOBS_RUN_WARNINGS_H_
