#ifndef LW_COMMON_LOCAL_TIME_H_
#define LW_COMMON_LOCAL_TIME_H_

// The values of local time: a moment and the user's regional settings, as the
// platform's clock gives them (platform/clock.h) and the regional texts
// format them (common/regional_text.h). Plain values, so that the formatting
// below the platform needs nothing of it.

#include <array>
#include <string>

namespace lw {

// A moment of the local clock, split as SYSTEMTIME does.
struct LocalTime {
  int year = 0;
  int month = 0;         // 1..12
  int day = 0;           // 1..31
  int day_of_week = 0;   // 0 = Sunday .. 6 = Saturday
  int hour = 0;          // 0..23
  int minute = 0;
  int second = 0;
  int millisecond = 0;
  // How far the local clock is ahead of UTC at this moment, in minutes (60
  // for UTC+1, -300 for UTC-5; daylight saving time included), so that a
  // record can name the instant itself and not only the local reading.
  int utc_offset_minutes = 0;
};

// The user's regional date and time settings, read once at start.
struct RegionalSettings {
  std::string short_date = "M/d/yyyy";  // LOCALE_SSHORTDATE pattern
  std::string date_separator = "/";     // LOCALE_SDATE
  std::string time_separator = ":";     // LOCALE_STIME
  bool clock_24h = false;               // LOCALE_ITIME == 1
  bool hour_leading_zero = false;       // LOCALE_ITLZERO == 1
  std::string am = "AM";                // LOCALE_S1159
  std::string pm = "PM";                // LOCALE_S2359
  bool designator_first = false;        // LOCALE_ITIMEMARKPOSN != 0
  // Names for the short date pattern's MMM, MMMM, ddd and dddd; months from
  // January, days from Sunday (LOCALE_SMONTHNAME1.., LOCALE_SABBREVMONTHNAME1..,
  // LOCALE_SDAYNAME7, LOCALE_SDAYNAME1.., LOCALE_SABBREVDAYNAME7, ..1..).
  std::array<std::string, 12> month_names = {"January", "February", "March",     "April",
                                             "May",     "June",     "July",      "August",
                                             "September", "October", "November", "December"};
  std::array<std::string, 12> month_abbreviations = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                     "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  std::array<std::string, 7> day_names = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                          "Thursday", "Friday", "Saturday"};
  std::array<std::string, 7> day_abbreviations = {"Sun", "Mon", "Tue", "Wed",
                                                  "Thu", "Fri", "Sat"};
};

}  // namespace lw

#endif  // LW_COMMON_LOCAL_TIME_H_
