#ifndef LW_PLATFORM_EVENT_LOG_H_
#define LW_PLATFORM_EVENT_LOG_H_

// Events in the Windows Application log, source "Linkwright". The text of
// each event is the program's message table (src/platform/win32/
// event_messages.mc, compiled into LWBUILD.EXE), into which Event Viewer puts
// the event's strings; the MSI registers the program as the source's
// EventMessageFile. The native build has no event log.

#include <cstdint>
#include <string>
#include <vector>

namespace lw {

// The events and their strings. The numbers are part of the program's
// interface (docs/deployment.md, "The Windows event log"): fleet tools filter
// on them, so one is never changed or given another meaning.
enum class EventId : uint32_t {
  // A run has ended. 1 the job file, 2 the run's closing line, 3 its exit code.
  kRunEnded = 1000,
  // A section failed. 1 the job file, 2 the section's name, 3 why.
  kSectionFailed = 1001,
  // More sections failed than a run reports one by one. 1 the job file,
  // 2 how many more failed, 3 how many a run reports.
  kSectionsLeftOut = 1002,
  // An error about the job as a whole. 1 the job file, 2 the error's line.
  kJobError = 1003,
};

// Every event above, in number order (the tests look each one up).
inline constexpr EventId kEventIds[] = {EventId::kRunEnded, EventId::kSectionFailed,
                                        EventId::kSectionsLeftOut, EventId::kJobError};

// The level Event Viewer shows.
enum class EventLevel { kInformation, kWarning, kError };

struct EventWritten {
  bool written = false;
  std::string why_not;  // when not written: one line saying why
};

class EventLog {
 public:
  virtual ~EventLog() = default;

  // Writes one event with `strings` (UTF-8) for its message's inserts, in
  // order. Never throws. A source that is not registered still takes the
  // event on Windows (Event Viewer then shows the strings without the text).
  // POSIX: never written.
  virtual EventWritten Write(EventId id, EventLevel level, const std::vector<std::string>& strings) = 0;
};

}  // namespace lw

#endif  // LW_PLATFORM_EVENT_LOG_H_
