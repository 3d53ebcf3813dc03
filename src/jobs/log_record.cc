#include "jobs/log_record.h"

#include <cstdio>
#include <string>

#include "common/ascii_case.h"

namespace lw {
namespace {

// "+000", "-60", "+300": see CMTraceRecord.
std::string BiasText(int utc_offset_minutes) {
  const int bias = -utc_offset_minutes;
  if (bias == 0) return "+000";
  return (bias > 0 ? "+" : "-") + std::to_string(bias > 0 ? bias : -bias);
}

}  // namespace

std::optional<LogFormat> ParseLogFormat(std::string_view value) {
  if (value.empty()) return LogFormat::kPlain;
  if (SameAsciiNoCase(value, kCMTraceFormatName)) return LogFormat::kCMTrace;
  return std::nullopt;
}

std::string LogSafeText(std::string_view message, LogFormat format) {
  constexpr std::string_view kOpen = "<![LOG[";
  constexpr std::string_view kClose = "]LOG]!>";
  std::string out;
  out.reserve(message.size());
  for (size_t i = 0; i < message.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(message[i]);
    if (format == LogFormat::kCMTrace) {
      const std::string_view rest = message.substr(i);
      if (rest.substr(0, kOpen.size()) == kOpen) {
        out += "&lt;";
        out += kOpen.substr(1);
        i += kOpen.size() - 1;
        continue;
      }
      if (rest.substr(0, kClose.size()) == kClose) {
        out += kClose.substr(0, kClose.size() - 1);
        out += "&gt;";
        i += kClose.size() - 1;
        continue;
      }
    }
    if (c >= 32 && c != 127) {
      out += static_cast<char>(c);
    } else if (c == '\r') {
      out += "<CR>";
    } else if (c == '\n') {
      out += "<LF>";
    } else if (c == '\t') {
      out += "<TAB>";
    } else {
      char named[8];
      std::snprintf(named, sizeof named, "<0x%02X>", c);
      out += named;
    }
  }
  return out;
}

std::string CMTraceRecord(std::string_view message, const LocalTime& time, LogKind kind,
                          uint32_t thread) {
  char stamp[64];
  std::snprintf(stamp, sizeof stamp, "%02d:%02d:%02d.%03d", time.hour, time.minute, time.second,
                time.millisecond);
  char date[32];
  std::snprintf(date, sizeof date, "%02d-%02d-%04d", time.month, time.day, time.year);
  const char type = kind == LogKind::kError ? '3' : kind == LogKind::kWarning ? '2' : '1';
  std::string record;
  record.reserve(message.size() + 160);
  record += "<![LOG[";
  record += message;
  record += "]LOG]!><time=\"";
  record += stamp;
  record += BiasText(time.utc_offset_minutes);
  record += "\" date=\"";
  record += date;
  record += "\" component=\"";
  record += kCMTraceComponent;
  record += "\" context=\"\" type=\"";
  record += type;
  record += "\" thread=\"";
  record += std::to_string(thread);
  record += "\" file=\"\">";
  return record;
}

}  // namespace lw
