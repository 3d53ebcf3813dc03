#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "common/regional_text.h"
#include "platform/clock.h"
#include "platform/platform.h"

namespace lw {
namespace {

// The system's own formatting is the reference for our texts over the
// settings that Regional() reads.

SYSTEMTIME System(const LocalTime& t) {
  SYSTEMTIME st{};
  st.wYear = static_cast<WORD>(t.year);
  st.wMonth = static_cast<WORD>(t.month);
  st.wDay = static_cast<WORD>(t.day);
  st.wDayOfWeek = static_cast<WORD>(t.day_of_week);
  st.wHour = static_cast<WORD>(t.hour);
  st.wMinute = static_cast<WORD>(t.minute);
  st.wSecond = static_cast<WORD>(t.second);
  return st;
}

std::string SystemDate(const LocalTime& t, const char* pattern) {
  SYSTEMTIME st = System(t);
  char buffer[256];
  int n = GetDateFormatA(LOCALE_USER_DEFAULT, pattern ? 0 : DATE_SHORTDATE, &st, pattern, buffer,
                         sizeof buffer);
  return n > 0 ? std::string(buffer, static_cast<size_t>(n - 1)) : std::string("<failed>");
}

std::string SystemTime(const LocalTime& t) {
  SYSTEMTIME st = System(t);
  char buffer[256];
  int n = GetTimeFormatA(LOCALE_USER_DEFAULT, 0, &st, nullptr, buffer, sizeof buffer);
  return n > 0 ? std::string(buffer, static_cast<size_t>(n - 1)) : std::string("<failed>");
}

const LocalTime kMoments[] = {
    {2002, 12, 14, 6, 15, 4, 5, 0}, {2002, 1, 5, 6, 9, 5, 3, 0}, {2005, 3, 7, 1, 0, 0, 1, 0},
    {2010, 7, 4, 0, 12, 30, 0, 0},  {1999, 10, 31, 0, 23, 59, 59, 0},
};

TEST(Win32RegionalTest, TextsMatchTheSystemsFormatting) {
  const RegionalSettings& r = SystemPlatform().clock->Regional();
  for (const LocalTime& t : kMoments) {
    EXPECT_EQ(ShortDateText(t, r), SystemDate(t, nullptr));
    EXPECT_EQ(LongTimeText(t, r), SystemTime(t));
  }
}

TEST(Win32RegionalTest, PatternLanguageMatchesTheSystems) {
  RegionalSettings r = SystemPlatform().clock->Regional();
  // With "/" as the separator the pattern's "/" reads the same either way.
  r.date_separator = "/";
  for (const char* pattern :
       {"M/d/yyyy", "dd.MM.yy", "yyyy-MM-dd", "d/M/y", "ddd, MMM d yyyy", "dddd d MMMM",
        "'Day' d", "d 'o''clock' M", "MM'/'dd", "D Y m dd",
        "yyyyy MMMMM dddddd"}) {
    r.short_date = pattern;
    for (const LocalTime& t : kMoments) {
      EXPECT_EQ(ShortDateText(t, r), SystemDate(t, pattern)) << pattern;
    }
  }
}

}  // namespace
}  // namespace lw
