// Linux has no Windows event log; nothing is written, and the caller says so.
#include "platform/event_log.h"
#include "platform/system_parts.h"

namespace lw {
namespace {

class PosixEventLog : public EventLog {
 public:
  EventWritten Write(EventId, EventLevel, const std::vector<std::string>&) override {
    return {false, "the Windows event log exists only on Windows"};
  }
};

}  // namespace

EventLog* NewSystemEventLog() { return new PosixEventLog; }

}  // namespace lw
