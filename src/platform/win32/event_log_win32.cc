// Events in the Application log through ReportEventW, the source opened
// (RegisterEventSourceW) for each event and closed again: a run writes a few
// events at most, and a handle kept open would outlive the unit's tests.
#include <windows.h>

#include <string>
#include <vector>

#include "platform/event_log.h"
#include "platform/system_parts.h"
#include "platform/win32/run_text_win32.h"

namespace lw {
namespace {

WORD TypeOf(EventLevel level) {
  switch (level) {
    case EventLevel::kWarning: return EVENTLOG_WARNING_TYPE;
    case EventLevel::kError: return EVENTLOG_ERROR_TYPE;
    case EventLevel::kInformation: break;
  }
  return EVENTLOG_INFORMATION_TYPE;
}

std::string Why(const char* call, DWORD code) {
  char hex[16];
  wsprintfA(hex, "0x%08lX", static_cast<unsigned long>(HRESULT_FROM_WIN32(code)));
  return std::string(call) + " failed: " + hex;
}

class Win32EventLog : public EventLog {
 public:
  EventWritten Write(EventId id, EventLevel level, const std::vector<std::string>& strings) override {
    HANDLE source = RegisterEventSourceW(nullptr, L"Linkwright");
    if (source == nullptr) return {false, Why("RegisterEventSource", GetLastError())};
    std::vector<std::wstring> wide;
    wide.reserve(strings.size());
    for (const auto& s : strings) wide.push_back(WideFrom(CP_UTF8, s));
    std::vector<LPCWSTR> inserts;
    for (const auto& w : wide) inserts.push_back(w.c_str());
    BOOL ok = ReportEventW(source, TypeOf(level), 0, static_cast<DWORD>(id), nullptr,
                           static_cast<WORD>(inserts.size()), 0,
                           inserts.empty() ? nullptr : inserts.data(), nullptr);
    DWORD code = ok ? 0 : GetLastError();
    DeregisterEventSource(source);
    if (!ok) return {false, Why("ReportEvent", code)};
    return {true, ""};
  }
};

}  // namespace

EventLog* NewSystemEventLog() { return new Win32EventLog; }

}  // namespace lw
