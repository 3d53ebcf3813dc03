#ifndef LW_DRIVER_JSON_REPORT_H_
#define LW_DRIVER_JSON_REPORT_H_

// The report of a --json run: one JSON document on standard output in place
// of the console lines, for scripts (detection rules, compliance checks,
// configuration management) to read instead of the lines meant for people.
// The document is made from the run's values (driver/run_report.h), never
// from console text; docs/json-report.md describes it.

#include <string>
#include <string_view>

#include "driver/mode_call.h"
#include "driver/run_report.h"

namespace lw {

class Console;
class RunText;

// `report` of a run in `mode` ("run", "check") that ended with `exit_code`,
// as one line of JSON in UTF-8. The texts of `report` are in the form of
// `text`, the run's; any byte that is still no UTF-8 after the conversion is
// written as U+FFFD, so the document is always valid UTF-8.
std::string JsonReportText(const RunReport& report, std::string_view mode, int exit_code,
                           RunText& text);

// Runs a mode's `routine` for `call` (whose json names the report's mode)
// with a console that shows nothing, then writes the report of what it told
// (ModeCall::report) to `out`,
// a console that takes UTF-8, and returns the routine's exit code. The run
// log is written as in any run. Raises EInOutError when `out` cannot take
// the document.
int RunWithJsonReport(int (*routine)(const ModeCall& call), const ModeCall& call, Console& out);

}  // namespace lw

#endif  // LW_DRIVER_JSON_REPORT_H_
