#ifndef LW_JOBS_LOG_RECORD_H_
#define LW_JOBS_LOG_RECORD_H_

// The two forms of a run log's lines (LogFormat in CONFIG) and what kind of
// message each line carries. The plain form is the log's own since the first
// release; the CMTrace form is the one Configuration Manager's log viewer
// reads, for the shops that keep every log of a machine in that viewer.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "common/local_time.h"

namespace lw {

enum class LogFormat : uint8_t {
  kPlain,    // "<date-time text>  <message>", absent or empty LogFormat
  kCMTrace,  // LogFormat=CMTrace (letter case ignored)
};

// The format a LogFormat value names (letter case ignored; empty is the
// plain one); nullopt for any other value, which a run treats as empty and
// check mode and the run warn about.
std::optional<LogFormat> ParseLogFormat(std::string_view value);

// The LogFormat values a job file may write, besides empty.
constexpr std::string_view kCMTraceFormatName = "CMTrace";

// What a logged message is, as the console classes the same event: a
// failure ("Error ...", a section not read, a write or delete that failed)
// is an error, a "Warning ..." line a warning, the rest information.
enum class LogKind : uint8_t {
  kInformation,
  kWarning,
  kError,
};

// The component a CMTrace record names.
constexpr std::string_view kCMTraceComponent = "Linkwright";

// One CMTrace record, without a line end:
//   <![LOG[message]LOG]!><time="HH:MM:SS.mmm+BIAS" date="MM-DD-YYYY"
//   component="Linkwright" context="" type="1" thread="N" file="">
// (one line). BIAS is the time zone bias of the moment in minutes, with its
// sign: UTC = local time + bias, so "+000" at UTC, "-60" at UTC+1, "+300" at
// UTC-5. That is the sign of Windows's own time zone bias, and the one the
// Configuration Manager client writes in its logs (time="10:35:33.039-60"
// in a British summer; "-120" in a central European one) and the viewer and
// the Intune management extension's readers take back (a "+480" record at
// 10:00 is 18:00 UTC); zero is written "+000" as those logs write it, other
// biases without leading zeros. `type` is 1, 2 or 3 for information, warning
// and error. The message goes in as it is (the run log makes it safe first:
// LogSafeText).
std::string CMTraceRecord(std::string_view message, const LocalTime& time, LogKind kind,
                          uint32_t thread);

// `message` as a log of `format` may hold it: nothing the job file, a token
// or the environment put in it can end its line or its record early, so
// that it cannot pass for a line or a record of its own. Every control
// character (bytes 0 to 31 and 127) is shown by name: CR as "<CR>", LF as
// "<LF>", a tab as "<TAB>", the others as "<0xNN>" ("<0x1B>"). In the CMTrace
// form the record's markers inside it are shown as text: "<![LOG[" as
// "&lt;![LOG[" and "]LOG]!>" as "]LOG]!&gt;". Everything else, bytes of
// UTF-8 or of a code page, is kept as it is.
std::string LogSafeText(std::string_view message, LogFormat format);

}  // namespace lw

#endif  // LW_JOBS_LOG_RECORD_H_
