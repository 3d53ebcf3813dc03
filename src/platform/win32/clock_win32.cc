#include <windows.h>

#include <string>

#include "platform/clock.h"
#include "platform/system_parts.h"

namespace lw {
namespace {

class Win32Clock : public Clock {
 public:
  // One reading of the clock, in UTC, brought into local time by the zone
  // rules in force: the local fields and their offset belong to the same
  // instant, also at a change to or from daylight saving time. When the
  // conversion fails the local reading stands alone, its offset 0.
  LocalTime Now() override {
    SYSTEMTIME utc;
    GetSystemTime(&utc);
    SYSTEMTIME st;
    FILETIME utc_file;
    FILETIME local_file;
    int offset = 0;
    if (SystemTimeToTzSpecificLocalTime(nullptr, &utc, &st) && SystemTimeToFileTime(&utc, &utc_file) &&
        SystemTimeToFileTime(&st, &local_file)) {
      offset = static_cast<int>((Ticks(local_file) - Ticks(utc_file)) / kTicksPerMinute);
    } else {
      GetLocalTime(&st);
    }
    LocalTime t;
    t.year = st.wYear;
    t.month = st.wMonth;
    t.day = st.wDay;
    t.day_of_week = st.wDayOfWeek;
    t.hour = st.wHour;
    t.minute = st.wMinute;
    t.second = st.wSecond;
    t.millisecond = st.wMilliseconds;
    t.utc_offset_minutes = offset;
    return t;
  }

  uint32_t ThreadId() override { return GetCurrentThreadId(); }

  uint32_t UtcMillisecondsOfDay() override {
    SYSTEMTIME st;
    GetSystemTime(&st);
    return ((st.wHour * 60u + st.wMinute) * 60u + st.wSecond) * 1000u + st.wMilliseconds;
  }

  int64_t SteadyMicroseconds() override {
    LARGE_INTEGER now;
    LARGE_INTEGER frequency;
    QueryPerformanceCounter(&now);
    QueryPerformanceFrequency(&frequency);
    // Whole seconds and the rest apart, so that the product cannot overflow.
    const int64_t seconds = now.QuadPart / frequency.QuadPart;
    const int64_t rest = now.QuadPart % frequency.QuadPart;
    return seconds * 1000000 + rest * 1000000 / frequency.QuadPart;
  }

  void Sleep(int milliseconds) override { ::Sleep(static_cast<DWORD>(milliseconds)); }

  // Read on first use and kept: the settings of the moment the program
  // started, whatever the user changes while it runs.
  const RegionalSettings& Regional() override {
    if (!regional_read_) {
      regional_ = ReadRegional();
      regional_read_ = true;
    }
    return regional_;
  }

 private:
  // FILETIME counts 100-nanosecond ticks. Both times are taken from
  // SYSTEMTIMEs, whole milliseconds, and the local one keeps the UTC one's
  // seconds and milliseconds, so their difference is whole minutes (a
  // FILETIME read from the clock would carry the ticks below a millisecond
  // that the local SYSTEMTIME has lost).
  static constexpr int64_t kTicksPerMinute = 600000000;
  static int64_t Ticks(const FILETIME& f) {
    return static_cast<int64_t>((static_cast<uint64_t>(f.dwHighDateTime) << 32) | f.dwLowDateTime);
  }

  // One locale text of the user's default locale; `fallback` when the call
  // fails or answers an empty text.
  static std::string LocaleText(LCTYPE type, const std::string& fallback) {
    char buffer[256];
    int n = GetLocaleInfoA(LOCALE_USER_DEFAULT, type, buffer, sizeof buffer);
    if (n <= 1) return fallback;
    return std::string(buffer, static_cast<size_t>(n - 1));
  }

  static RegionalSettings ReadRegional() {
    RegionalSettings r;
    r.short_date = LocaleText(LOCALE_SSHORTDATE, r.short_date);
    r.date_separator = LocaleText(LOCALE_SDATE, r.date_separator);
    r.time_separator = LocaleText(LOCALE_STIME, r.time_separator);
    r.clock_24h = LocaleText(LOCALE_ITIME, "0") == "1";
    r.hour_leading_zero = LocaleText(LOCALE_ITLZERO, "0") == "1";
    // A 24-hour region may have no designators; they are not shown then.
    r.am = LocaleText(LOCALE_S1159, std::string());
    r.pm = LocaleText(LOCALE_S2359, std::string());
    r.designator_first = LocaleText(LOCALE_ITIMEMARKPOSN, "0") != "0";
    for (int m = 0; m < 12; ++m) {
      r.month_names[m] = LocaleText(LOCALE_SMONTHNAME1 + m, r.month_names[m]);
      r.month_abbreviations[m] =
          LocaleText(LOCALE_SABBREVMONTHNAME1 + m, r.month_abbreviations[m]);
    }
    // The locale counts days from Monday (SDAYNAME1), the settings from Sunday.
    for (int d = 0; d < 7; ++d) {
      const int from_monday = (d + 6) % 7;
      r.day_names[d] = LocaleText(LOCALE_SDAYNAME1 + from_monday, r.day_names[d]);
      r.day_abbreviations[d] =
          LocaleText(LOCALE_SABBREVDAYNAME1 + from_monday, r.day_abbreviations[d]);
    }
    return r;
  }

  bool regional_read_ = false;
  RegionalSettings regional_;
};

}  // namespace

Clock* NewSystemClock() { return new Win32Clock; }

}  // namespace lw
