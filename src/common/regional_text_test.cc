#include "common/regional_text.h"

#include <gtest/gtest.h>

namespace lw {
namespace {

LocalTime At(int year, int month, int day, int dow, int hour, int minute, int second, int ms = 0) {
  return LocalTime{year, month, day, dow, hour, minute, second, ms};
}

RegionalSettings UnitedStates() { return RegionalSettings{}; }

RegionalSettings Germany() {
  RegionalSettings r;
  r.short_date = "dd.MM.yyyy";
  r.date_separator = ".";
  r.clock_24h = true;
  r.hour_leading_zero = true;
  return r;
}

// A region that writes the designator before the time.
RegionalSettings DesignatorFirst() {
  RegionalSettings r;
  r.short_date = "yyyy-MM-dd";
  r.date_separator = "-";
  r.am = "a.m.";
  r.pm = "p.m.";
  r.designator_first = true;
  return r;
}

struct DateTimeCase {
  const char* name;
  RegionalSettings regional;
  LocalTime time;
  const char* expected;
};

TEST(RegionalTextTest, DateTimeTextPerRegion) {
  const LocalTime afternoon = At(2002, 12, 14, 6, 15, 4, 5, 999);
  const DateTimeCase cases[] = {
      {"us afternoon", UnitedStates(), afternoon, "12/14/2002 3:04:05 PM"},
      {"us morning", UnitedStates(), At(2002, 1, 5, 6, 9, 5, 3), "1/5/2002 9:05:03 AM"},
      {"us noon is 12 PM", UnitedStates(), At(2002, 1, 5, 6, 12, 30, 0), "1/5/2002 12:30:00 PM"},
      {"us hour 0 is 12 AM", UnitedStates(), At(2002, 1, 5, 6, 0, 0, 1), "1/5/2002 12:00:01 AM"},
      {"us 23h", UnitedStates(), At(2002, 1, 5, 6, 23, 59, 59), "1/5/2002 11:59:59 PM"},
      // Exactly midnight: the date alone, milliseconds not counted.
      {"us midnight", UnitedStates(), At(2002, 1, 5, 6, 0, 0, 0, 500), "1/5/2002"},
      {"de afternoon", Germany(), afternoon, "14.12.2002 15:04:05"},
      {"de morning zero", Germany(), At(2002, 1, 5, 6, 9, 5, 3), "05.01.2002 09:05:03"},
      {"de hour 0", Germany(), At(2002, 1, 5, 6, 0, 7, 0), "05.01.2002 00:07:00"},
      {"de midnight", Germany(), At(2002, 1, 5, 6, 0, 0, 0), "05.01.2002"},
      {"designator first am", DesignatorFirst(), At(2002, 1, 5, 6, 9, 5, 3),
       "2002-01-05 a.m. 9:05:03"},
      {"designator first pm", DesignatorFirst(), afternoon, "2002-12-14 p.m. 3:04:05"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(DateTimeText(c.time, c.regional), c.expected) << c.name;
  }
}

TEST(RegionalTextTest, LongTimeTextOptions) {
  const LocalTime t = At(2002, 1, 5, 6, 7, 8, 9);
  RegionalSettings r;
  r.time_separator = ".";
  r.hour_leading_zero = true;
  EXPECT_EQ(LongTimeText(t, r), "07.08.09 AM");
  r.clock_24h = true;
  r.hour_leading_zero = false;
  EXPECT_EQ(LongTimeText(At(2002, 1, 5, 6, 0, 8, 9), r), "0.08.09");
  // A 12-hour region without designators shows no stray blank.
  r.clock_24h = false;
  r.am.clear();
  EXPECT_EQ(LongTimeText(t, r), "7.08.09");
}

struct PatternCase {
  const char* pattern;
  const char* separator;
  const char* expected;
};

TEST(RegionalTextTest, ShortDatePatternLanguage) {
  // Saturday 14 December 2002, and a year whose short form has one digit.
  const LocalTime t = At(2002, 12, 14, 6, 0, 0, 0);
  const LocalTime early = At(2005, 3, 7, 1, 0, 0, 0);
  const PatternCase cases[] = {
      {"M/d/yyyy", "/", "12/14/2002"},
      // The pattern's "/" stands for the region's separator...
      {"M/d/yyyy", "-", "12-14-2002"},
      {"dd/MM/yy", ".", "14.12.02"},
      // ...while other characters are literal, even when they differ from it.
      {"yyyy-MM-dd", "/", "2002-12-14"},
      {"ddd dd-MMM-yy", "/", "Sat 14-Dec-02"},
      {"dddd, MMMM d, yyyy", "/", "Saturday, December 14, 2002"},
      // Quoted text is literal, a "/" inside it too; '' is one quote.
      {"'Day' d/M", "-", "Day 14-12"},
      {"d'/'M", "-", "14/12"},
      {"d 'o''clock' y", "/", "14 o'clock 02"},
      // The pictures are case-sensitive.
      {"D Y m dd", "/", "D Y m 14"},
      {"yyyyy MMMMM dddddd", "/", "2002 December Saturday"},
  };
  for (const auto& c : cases) {
    RegionalSettings r;
    r.short_date = c.pattern;
    r.date_separator = c.separator;
    EXPECT_EQ(ShortDateText(t, r), c.expected) << c.pattern;
  }
  RegionalSettings r;
  r.short_date = "d/M/y yy yyyy";
  EXPECT_EQ(ShortDateText(early, r), "7/3/05 05 2005");
  r.short_date = "dd/MM/yyyy";
  EXPECT_EQ(ShortDateText(early, r), "07/03/2005");
}

TEST(RegionalTextTest, NamesComeFromTheSettings) {
  RegionalSettings r;
  r.short_date = "ddd d. MMMM yyyy";
  r.day_abbreviations[6] = "Sa";
  r.month_names[11] = "Dezember";
  EXPECT_EQ(ShortDateText(At(2002, 12, 14, 6, 0, 0, 0), r), "Sa 14. Dezember 2002");
}

}  // namespace
}  // namespace lw
