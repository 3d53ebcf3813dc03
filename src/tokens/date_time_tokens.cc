// The sixteen date and time tokens, and their refresh, as one table.
#include <cstdio>
#include <string>

#include "common/regional_text.h"
#include "platform/clock.h"
#include "tokens/providers.h"
#include "tokens/token_table.h"

namespace lw {

namespace {

const char* const kMonthNames[12] = {"JANUARY", "FEBRUARY", "MARCH",     "APRIL",
                                     "MAY",     "JUNE",     "JULY",      "AUGUST",
                                     "SEPTEMBER", "OCTOBER", "NOVEMBER", "DECEMBER"};
const char* const kDayNames[7] = {"SUNDAY",   "MONDAY", "TUESDAY", "WEDNESDAY",
                                  "THURSDAY", "FRIDAY", "SATURDAY"};

// `value` in decimal with at least `digits` digits.
std::string Digits(int value, int digits) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%0*d", digits, value);
  return buf;
}

// --- the formatters: one moment and the regional settings to a value ---------

using Format = std::string (*)(const LocalTime&, const RegionalSettings&);

std::string Hour24(const LocalTime& t, const RegionalSettings&) { return Digits(t.hour, 2); }
std::string BareHour24(const LocalTime& t, const RegionalSettings&) {
  return std::to_string(t.hour);
}
// The hour on a 12-hour dial as the tokens show it: 0 stays 0 (no "12" for
// midnight), 13..23 become 1..11.
std::string DialHour(const LocalTime& t, const RegionalSettings&) {
  return std::to_string(t.hour > 12 ? t.hour - 12 : t.hour);
}
std::string AmPm(const LocalTime& t, const RegionalSettings&) { return t.hour < 12 ? "AM" : "PM"; }
std::string Minute(const LocalTime& t, const RegionalSettings&) { return Digits(t.minute, 2); }
std::string Second(const LocalTime& t, const RegionalSettings&) { return Digits(t.second, 2); }
std::string TimeCode(const LocalTime& t, const RegionalSettings&) {
  return std::to_string(t.hour) + Digits(t.minute, 2) + Digits(t.second, 2) +
         Digits(t.millisecond, 3);
}
std::string LongTime(const LocalTime& t, const RegionalSettings& r) { return LongTimeText(t, r); }
std::string Time24(const LocalTime& t, const RegionalSettings& r) {
  return std::to_string(t.hour) + r.time_separator + Digits(t.minute, 2) + r.time_separator +
         Digits(t.second, 2);
}
std::string ShortDate(const LocalTime& t, const RegionalSettings& r) { return ShortDateText(t, r); }
std::string Year(const LocalTime& t, const RegionalSettings&) { return std::to_string(t.year); }
std::string Month(const LocalTime& t, const RegionalSettings&) { return Digits(t.month, 2); }
std::string Day(const LocalTime& t, const RegionalSettings&) { return Digits(t.day, 2); }
std::string MonthName(const LocalTime& t, const RegionalSettings&) {
  return t.month >= 1 && t.month <= 12 ? kMonthNames[t.month - 1] : std::string();
}
std::string DayOfWeek(const LocalTime& t, const RegionalSettings&) {
  return t.day_of_week >= 0 && t.day_of_week <= 6 ? kDayNames[t.day_of_week] : std::string();
}
std::string DateCode(const LocalTime& t, const RegionalSettings&) {
  return std::to_string(t.year) + Digits(t.month, 2) + Digits(t.day, 2);
}
std::string TimeStamp(const LocalTime& t, const RegionalSettings& r) {
  return DateTimeText(t, r);
}

// --- the table ----------------------------------------------------------------

// Which reading of the clock a token's value comes from. The time of day and
// the date are read once each, in that order, before any token; the other
// tokens read the clock afresh, in table order.
enum class Reading { kTimeOfDay, kDate, kOwn };

// Whether a refresh updates a token, and under which option.
enum class Refresh {
  kNever,
  kWithTime,         // when refresh_time is on
  kWithDate,         // when refresh_date is on
  kWithTimeElseDate  // when refresh_time is on, or else when refresh_date is
};

struct DateTimeToken {
  const char* name;
  Reading reading;
  Format format;
  Refresh refresh;
  Format refresh_format = nullptr;  // what a refresh writes when it differs
};

// In the order the tokens are added, which fixes which fresh reading each
// takes; a refresh walks the same order.
constexpr DateTimeToken kTokens[] = {
    // Unlike the start, a refreshed 24-hour value has no leading zero.
    {"#HOUR24#", Reading::kTimeOfDay, Hour24, Refresh::kWithTime, BareHour24},
    {"#TIMECODE#", Reading::kTimeOfDay, TimeCode, Refresh::kWithTime},
    {"#HOUR#", Reading::kTimeOfDay, DialHour, Refresh::kWithTime},
    {"#AMPM#", Reading::kTimeOfDay, AmPm, Refresh::kNever},
    {"#MINUTE#", Reading::kTimeOfDay, Minute, Refresh::kWithTime},
    {"#SECOND#", Reading::kTimeOfDay, Second, Refresh::kWithTime},
    {"#TIME#", Reading::kOwn, LongTime, Refresh::kWithTime},
    {"#DATE#", Reading::kOwn, ShortDate, Refresh::kWithDate},
    {"#YEAR#", Reading::kDate, Year, Refresh::kWithDate},
    {"#MONTH#", Reading::kDate, Month, Refresh::kWithDate},
    {"#DAY#", Reading::kDate, Day, Refresh::kWithDate},
    {"#MONTHNAME#", Reading::kDate, MonthName, Refresh::kNever},
    {"#DAYOFWEEK#", Reading::kOwn, DayOfWeek, Refresh::kWithDate},
    {"#TIME24#", Reading::kOwn, Time24, Refresh::kWithTime},
    {"#DATECODE#", Reading::kDate, DateCode, Refresh::kNever},
    {"#TIMESTAMP#", Reading::kOwn, TimeStamp, Refresh::kWithTimeElseDate},
};

// The two shared readings of one pass over the table.
struct Readings {
  LocalTime time_of_day;
  LocalTime date;
};

Readings ReadShared(Clock& clock) {
  Readings r;
  r.time_of_day = clock.Now();
  r.date = clock.Now();
  return r;
}

LocalTime MomentFor(const DateTimeToken& token, const Readings& shared, Clock& clock) {
  switch (token.reading) {
    case Reading::kTimeOfDay:
      return shared.time_of_day;
    case Reading::kDate:
      return shared.date;
    case Reading::kOwn:
      break;
  }
  return clock.Now();
}

// Restores the table's sorted order however the refresh ends.
class OrderSuspension {
 public:
  explicit OrderSuspension(TokenTable& table) : table_(table) { table_.SuspendOrder(); }
  ~OrderSuspension() { table_.ResumeOrder(); }
  OrderSuspension(const OrderSuspension&) = delete;
  OrderSuspension& operator=(const OrderSuspension&) = delete;

 private:
  TokenTable& table_;
};

}  // namespace

void AddDateTimeTokens(TokenTable& table, Clock& clock) {
  const RegionalSettings& r = clock.Regional();
  const Readings shared = ReadShared(clock);
  for (const DateTimeToken& token : kTokens) {
    table.Add(token.name, token.format(MomentFor(token, shared, clock), r));
  }
}

void RefreshTimeTokens(TokenTable& table, Clock& clock, const TokenOptions& options) {
  const RegionalSettings& r = clock.Regional();
  OrderSuspension suspension(table);
  const Readings shared = ReadShared(clock);

  // The time-of-day tokens first, then the date tokens, each group in table
  // order; "#AMPM#", "#MONTHNAME#" and "#DATECODE#" keep their start values.
  auto update = [&](bool (*chosen)(Refresh)) {
    for (const DateTimeToken& token : kTokens) {
      if (!chosen(token.refresh)) continue;
      const Format format = token.refresh_format != nullptr ? token.refresh_format : token.format;
      table.SetValue(token.name, format(MomentFor(token, shared, clock), r));
    }
  };
  if (options.refresh_time) {
    update([](Refresh k) { return k == Refresh::kWithTime || k == Refresh::kWithTimeElseDate; });
  }
  if (options.refresh_date) {
    if (options.refresh_time) {
      update([](Refresh k) { return k == Refresh::kWithDate; });
    } else {
      update([](Refresh k) { return k == Refresh::kWithDate || k == Refresh::kWithTimeElseDate; });
    }
  }
}

}  // namespace lw
