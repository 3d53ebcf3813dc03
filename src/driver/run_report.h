#ifndef LW_DRIVER_RUN_REPORT_H_
#define LW_DRIVER_RUN_REPORT_H_

// What a job run or a check tells, as values: the report of a --json run
// (driver/json_report.h) is made from these, and each is filled where the
// console line that says the same is made, from the same values. The report
// names no outcome and no condition itself: a section's outcome is the words
// its console line begins with, its condition the "Key=value" its skipped
// line quotes, so that a new outcome or condition needs no change here or in
// the JSON.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "driver/job_session.h"
#include "jobs/job_check.h"
#include "jobs/link_audit.h"
#include "jobs/section_plan.h"

namespace lw {

// What became of one section (or of one link a console line names).
struct SectionReport {
  std::string section;  // what the console line names in brackets: "SHORTCUT3"
  int32_t number = 0;   // n of SHORTCUTn; 0 when the line names no section
  // The section's Action as the run took it ("Replace", "Create", "Update",
  // "Delete"); empty when the section could not be read.
  std::string action;
  SectionResult result = SectionResult::kFailed;  // the count it went to
  std::string outcome;  // the words its console line begins with: "Created", "Would update"
  std::string link;     // the link's path (empty when the section could not be read)
  std::vector<std::string> changes;  // an update: the keys that differ, as the line lists them
  std::string condition;  // a skip: the condition that failed, "Key=value" as the line quotes it
  std::optional<int32_t> code;  // a failed write or removal: its HRESULT
  std::string reason;           // a failure: why, as the console says it
  std::vector<std::string> warnings;  // the section's warnings, without "Warning [SHORTCUTn]: "
  std::vector<std::string> errors;    // a check: the section's errors, the same way
};

// The report of `plan`'s section: its name, number, action, link, and what
// its result carries (an update's changes, a skip's condition), told in
// `outcome`'s words.
SectionReport SectionReportOf(const SectionPlan& plan, SectionResult result, std::string_view outcome);

// Everything a --json run reports but the program's version, the mode and
// the exit code, which the report's writer adds.
struct RunReport {
  std::string job_file;  // as the run names it, in the run's text
  std::vector<CheckFinding> findings;  // about the job as a whole (CONFIG, sections never read)
  std::vector<SectionReport> sections;  // in the order the console lines come
  SectionCounts counts;
  // What ended the run before its sections, as the console would have said
  // it (lines joined by "\n"); empty otherwise.
  std::string message;
  // An audit (/A): every link read, with its findings; job_file is then the
  // folder audited.
  std::vector<AuditedLink> audit;
};

}  // namespace lw

#endif  // LW_DRIVER_RUN_REPORT_H_
