// The sixteen date and time tokens, and their refresh.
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

// The hour on a 12-hour dial as the tokens show it: 0 stays 0 (no "12" for
// midnight), 13..23 become 1..11.
std::string DialHour(int hour) { return std::to_string(hour > 12 ? hour - 12 : hour); }

std::string TimeCode(const LocalTime& t) {
  return std::to_string(t.hour) + Digits(t.minute, 2) + Digits(t.second, 2) +
         Digits(t.millisecond, 3);
}

std::string Time24(const LocalTime& t, const RegionalSettings& r) {
  return std::to_string(t.hour) + r.time_separator + Digits(t.minute, 2) + r.time_separator +
         Digits(t.second, 2);
}

std::string MonthName(int month) {
  return month >= 1 && month <= 12 ? kMonthNames[month - 1] : std::string();
}

std::string DayName(int day_of_week) {
  return day_of_week >= 0 && day_of_week <= 6 ? kDayNames[day_of_week] : std::string();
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
  // Each token takes the reading that its place in this sequence gives it;
  // readings follow each other within moments.
  const LocalTime time = clock.Now();  // time of day
  const LocalTime date = clock.Now();  // calendar date

  table.Add("#HOUR24#", Digits(time.hour, 2));
  table.Add("#TIMECODE#", TimeCode(time));
  table.Add("#HOUR#", DialHour(time.hour));
  table.Add("#AMPM#", time.hour < 12 ? "AM" : "PM");
  table.Add("#MINUTE#", Digits(time.minute, 2));
  table.Add("#SECOND#", Digits(time.second, 2));
  table.Add("#TIME#", LongTimeText(clock.Now(), r));
  table.Add("#DATE#", ShortDateText(clock.Now(), r));
  table.Add("#YEAR#", std::to_string(date.year));
  table.Add("#MONTH#", Digits(date.month, 2));
  table.Add("#DAY#", Digits(date.day, 2));
  table.Add("#MONTHNAME#", MonthName(date.month));
  table.Add("#DAYOFWEEK#", DayName(clock.Now().day_of_week));
  table.Add("#TIME24#", Time24(clock.Now(), r));
  table.Add("#DATECODE#", std::to_string(date.year) + Digits(date.month, 2) + Digits(date.day, 2));
  table.Add("#TIMESTAMP#", DateTimeText(clock.Now(), r));
}

void RefreshTimeTokens(TokenTable& table, Clock& clock, const tParms& o) {
  const RegionalSettings& r = clock.Regional();
  OrderSuspension suspension(table);

  const LocalTime time = clock.Now();
  const LocalTime date = clock.Now();
  if (o.RefreshTime) {
    // Unlike the start, the refreshed 24-hour value has no leading zero.
    table.SetValue("#HOUR24#", std::to_string(time.hour));
    table.SetValue("#HOUR#", DialHour(time.hour));
    table.SetValue("#MINUTE#", Digits(time.minute, 2));
    table.SetValue("#SECOND#", Digits(time.second, 2));
    table.SetValue("#TIME#", LongTimeText(clock.Now(), r));
    table.SetValue("#TIME24#", Time24(clock.Now(), r));
    table.SetValue("#TIMECODE#", TimeCode(time));
    table.SetValue("#TIMESTAMP#", DateTimeText(clock.Now(), r));
  }
  if (o.RefreshDate) {
    table.SetValue("#DATE#", ShortDateText(clock.Now(), r));
    table.SetValue("#YEAR#", std::to_string(date.year));
    table.SetValue("#MONTH#", Digits(date.month, 2));
    table.SetValue("#DAY#", Digits(date.day, 2));
    table.SetValue("#DAYOFWEEK#", DayName(clock.Now().day_of_week));
    if (!o.RefreshTime) table.SetValue("#TIMESTAMP#", DateTimeText(clock.Now(), r));
  }
  // "#AMPM#", "#MONTHNAME#" and "#DATECODE#" keep their start values.
}

}  // namespace lw
