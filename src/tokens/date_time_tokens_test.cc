/*
 * Checks the date and time tokens as they are first added to a table and as a refresh later
 * rewrites them. Values are compared at fixed moments through a fake clock whose time and regional
 * settings the tests set beforehand. A second clock changes with every reading, so the values show
 * which reading each token used and the order in which the clock was read. The refresh tests also
 * check which tokens each option leaves alone, and that the table ends up sorted.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "platform/fake/fake_platform.h"
#include "tokens/providers.h"
#include "tokens/token_table.h"

namespace lw {
namespace {

// Lets a test look values up by name. Duplicate names would collapse into one entry here, so the
// tests check Count() separately. Looking up a missing name with at() throws, which fails the
// test.
std::map<std::string, std::string> AsMap(const TokenTable& t) {
  std::map<std::string, std::string> m;
  for (int i = 0; i < t.Count(); ++i) m[t.NameAt(i)] = t.ValueAt(i);
  return m;
}

// Compares neighbouring entries in upper case and demands a strict rise, so two equal entries
// count as unsorted. A table with fewer than two entries passes. The cast to unsigned char is
// needed because toupper is undefined for negative values.
bool IsSorted(const TokenTable& t) {
  for (int i = 1; i < t.Count(); ++i) {
    std::string a = t.Entry(i - 1), b = t.Entry(i);
    for (char& c : a) c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
    for (char& c : b) c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
    if (!(a < b)) return false;
  }
  return true;
}

// A time on 5 January 2002. The 6 is the day of the week, counted from Sunday as 0, so it must
// stay in step with the date: Saturday.
LocalTime At(int hour, int minute, int second, int ms) {
  return LocalTime{2002, 1, 5, 6, hour, minute, second, ms};
}

TokenOptions RefreshOptions(bool refresh_time, bool refresh_date) {
  TokenOptions options;
  options.refresh_time = refresh_time;
  options.refresh_date = refresh_date;
  return options;
}

class DateTimeTokensTest : public ::testing::Test {
 protected:
  FakePlatform fake;  // regional defaults: M/d/yyyy, 12-hour clock, no leading zero
};

TEST_F(DateTimeTokensTest, SixteenTokensAtFixedMoments) {
  struct Case {
    LocalTime now;
    std::map<std::string, std::string> expected;
  };
  // Each case lists only the tokens that matter at its moment. #TIMECODE# leaves its hour
  // unpadded, so its length varies: 9:05:03.007 gives "9" + "05" + "03" + "007", eight characters,
  // while 13:00 gives nine.
  const std::vector<Case> cases = {
      {At(9, 5, 3, 7),
       {{"#HOUR24#", "09"}, {"#HOUR#", "9"}, {"#AMPM#", "AM"}, {"#MINUTE#", "05"},
        {"#SECOND#", "03"}, {"#TIME#", "9:05:03 AM"}, {"#TIME24#", "9:05:03"},
        {"#TIMECODE#", "90503007"}, {"#DATE#", "1/5/2002"}, {"#YEAR#", "2002"},
        {"#MONTH#", "01"}, {"#DAY#", "05"}, {"#MONTHNAME#", "JANUARY"},
        {"#DAYOFWEEK#", "SATURDAY"}, {"#DATECODE#", "20020105"},
        {"#TIMESTAMP#", "1/5/2002 9:05:03 AM"}}},
      // The hour after midnight: 0 on the dial, not 12; one leading digit.
      {At(0, 5, 3, 7),
       {{"#HOUR24#", "00"}, {"#HOUR#", "0"}, {"#AMPM#", "AM"}, {"#TIMECODE#", "00503007"},
        {"#TIME24#", "0:05:03"}, {"#TIME#", "12:05:03 AM"}}},
      // Noon and the hour after it.
      {At(12, 0, 0, 0), {{"#HOUR24#", "12"}, {"#HOUR#", "12"}, {"#AMPM#", "PM"},
                         {"#TIMECODE#", "120000000"}, {"#TIMESTAMP#", "1/5/2002 12:00:00 PM"}}},
      {At(13, 0, 0, 0), {{"#HOUR#", "1"}, {"#AMPM#", "PM"}, {"#TIMECODE#", "130000000"}}},
      {At(23, 59, 59, 999), {{"#HOUR24#", "23"}, {"#HOUR#", "11"}, {"#TIMECODE#", "235959999"}}},
      // Exactly midnight: the time stamp is the date alone, no blank.
      {At(0, 0, 0, 0), {{"#TIMESTAMP#", "1/5/2002"}, {"#TIMECODE#", "00000000"}}},
      {LocalTime{1999, 12, 31, 5, 10, 0, 0, 0},
       {{"#DATECODE#", "19991231"}, {"#MONTHNAME#", "DECEMBER"}, {"#DAYOFWEEK#", "FRIDAY"},
        {"#DATE#", "12/31/1999"}}},
  };
  for (const Case& c : cases) {
    // The clock has to be set before the tokens are added, since their values are stored as
    // finished text.
    fake.clock.now = c.now;
    TokenTable t;
    AddDateTimeTokens(t, fake.clock);
    EXPECT_EQ(t.Count(), 16);
    EXPECT_TRUE(IsSorted(t));
    const auto values = AsMap(t);
    for (const auto& [name, value] : c.expected) {
      EXPECT_EQ(values.at(name), value) << name << " at " << c.now.hour << ":" << c.now.minute;
    }
  }
}

// Only the settings change here; the moment is the fake clock's default. With the 24-hour clock
// on, #TIME# and the time part of #TIMESTAMP# lose their AM or PM, and the leading zero setting
// reaches them but not #TIME24#.
TEST_F(DateTimeTokensTest, RegionalTextsFollowTheSettings) {
  fake.clock.regional.short_date = "dd.MM.yyyy";
  fake.clock.regional.date_separator = ".";
  fake.clock.regional.time_separator = ".";
  fake.clock.regional.clock_24h = true;
  fake.clock.regional.hour_leading_zero = true;
  TokenTable t;
  AddDateTimeTokens(t, fake.clock);
  const auto values = AsMap(t);
  EXPECT_EQ(values.at("#DATE#"), "05.01.2002");
  EXPECT_EQ(values.at("#TIME#"), "09.05.03");
  EXPECT_EQ(values.at("#TIME24#"), "9.05.03");  // separator from the region, hour bare
  EXPECT_EQ(values.at("#TIMESTAMP#"), "05.01.2002 09.05.03");
  EXPECT_EQ(values.at("#AMPM#"), "AM");  // fixed English, whatever the region
}

// A clock that moves on by one unit at every reading, so that each token
// shows which reading it came from.
class TickingClock : public FakeClock {
 public:
  // Counts first, so the first reading shows 1. Hour, minute, millisecond, month and year still
  // come from `now`, which is left unchanged. Day and weekday need not fit a real calendar; they
  // only mark the reading.
  LocalTime Now() override {
    ++readings;
    LocalTime t = now;
    t.second = readings;      // reading k shows second k
    t.day = readings;         // and day k
    t.day_of_week = readings % 7;
    return t;
  }
  int readings = 0;
};

TEST_F(DateTimeTokensTest, EachTokenTakesItsOwnReading) {
  TickingClock clock;
  TokenTable t;
  AddDateTimeTokens(t, clock);
  const auto v = AsMap(t);
  // Readings: 1 time of day, 2 date, 3 #TIME#, 4 #DATE#, 5 #DAYOFWEEK#,
  // 6 #TIME24#, 7 #TIMESTAMP#.
  EXPECT_EQ(clock.readings, 7);
  // Tokens that share a reading agree: #SECOND# and #TIMECODE# both show second 1, #DAY# and
  // #DATECODE# both show day 2. #DAYOFWEEK# takes reading 5, and 5 % 7 is 5, Friday.
  EXPECT_EQ(v.at("#SECOND#"), "01");
  EXPECT_EQ(v.at("#TIMECODE#"), "90501007");
  EXPECT_EQ(v.at("#DAY#"), "02");
  EXPECT_EQ(v.at("#DATECODE#"), "20020102");
  EXPECT_EQ(v.at("#TIME#"), "9:05:03 AM");
  EXPECT_EQ(v.at("#DATE#"), "1/4/2002");
  EXPECT_EQ(v.at("#DAYOFWEEK#"), "FRIDAY");
  EXPECT_EQ(v.at("#TIME24#"), "9:05:06");
  EXPECT_EQ(v.at("#TIMESTAMP#"), "1/7/2002 9:05:07 AM");
}

// #TIMESTAMP# changes when either option is on, so it moves to the new day in three of the four
// cases and keeps its start value only when both are off.
TEST_F(DateTimeTokensTest, RefreshUpdatesByOptionAndLeavesTheRestAlone) {
  fake.clock.now = At(11, 59, 58, 500);
  TokenTable start;
  AddDateTimeTokens(start, fake.clock);
  start.Add("#OTHER#=kept");

  struct Case {
    bool refresh_time;
    bool refresh_date;
    std::map<std::string, std::string> expected;
  };
  // After the start at 11:59:58 the clock shows 13:02:04 the next day.
  const std::vector<Case> cases = {
      {true, true,
       {{"#HOUR24#", "13"}, {"#HOUR#", "1"}, {"#MINUTE#", "02"}, {"#SECOND#", "04"},
        {"#TIME#", "1:02:04 PM"}, {"#TIME24#", "13:02:04"}, {"#TIMECODE#", "130204000"},
        {"#TIMESTAMP#", "1/6/2002 1:02:04 PM"}, {"#DATE#", "1/6/2002"}, {"#DAY#", "06"},
        {"#DAYOFWEEK#", "SUNDAY"},
        // never refreshed:
        {"#AMPM#", "AM"}, {"#MONTHNAME#", "JANUARY"}, {"#DATECODE#", "20020105"},
        {"#OTHER#", "kept"}}},
      {false, true,
       {{"#HOUR24#", "11"}, {"#TIME#", "11:59:58 AM"}, {"#DATE#", "1/6/2002"},
        {"#TIMESTAMP#", "1/6/2002 1:02:04 PM"}, {"#DAY#", "06"}}},
      {true, false,
       {{"#HOUR24#", "13"}, {"#DATE#", "1/5/2002"}, {"#DAY#", "05"},
        {"#TIMESTAMP#", "1/6/2002 1:02:04 PM"}}},
      {false, false, {{"#HOUR24#", "11"}, {"#DAY#", "05"}, {"#TIMESTAMP#", "1/5/2002 11:59:58 AM"}}},
  };
  for (const Case& c : cases) {
    // Each case refreshes its own copy of the start table, so no case sees what another one wrote.
    TokenTable t = start;
    fake.clock.now = LocalTime{2002, 1, 6, 0, 13, 2, 4, 0};
    RefreshTimeTokens(t, fake.clock, RefreshOptions(c.refresh_time, c.refresh_date));
    // The sixteen tokens and #OTHER#: the refresh replaces values under existing names and adds no
    // second entry.
    EXPECT_EQ(t.Count(), 17);
    EXPECT_TRUE(IsSorted(t));
    const auto v = AsMap(t);
    for (const auto& [name, value] : c.expected) {
      EXPECT_EQ(v.at(name), value) << name << " time " << c.refresh_time << " date "
                                   << c.refresh_date;
    }
  }
}

// With both options on, #TIMESTAMP# belongs to the time pass and takes reading 5, before #DATE#
// with 6 and #DAYOFWEEK# with 7, where 7 % 7 is 0, Sunday. With the date option alone it is
// updated in the date pass, after #DATE# (3) and #DAYOFWEEK# (4), and again takes reading 5.
TEST_F(DateTimeTokensTest, RefreshTakesItsReadingsTimeTokensFirst) {
  struct Case {
    bool refresh_time;
    bool refresh_date;
    int readings;
    std::map<std::string, std::string> expected;
  };
  // Readings: 1 time of day, 2 date, then one for each token that reads
  // afresh, the time tokens before the date tokens.
  const std::vector<Case> cases = {
      {true, true, 7,
       {{"#SECOND#", "01"}, {"#TIMECODE#", "90501007"}, {"#DAY#", "02"},
        {"#TIME#", "9:05:03 AM"}, {"#TIME24#", "9:05:04"},
        {"#TIMESTAMP#", "1/5/2002 9:05:05 AM"}, {"#DATE#", "1/6/2002"},
        {"#DAYOFWEEK#", "SUNDAY"}}},
      {false, true, 5,
       {{"#DAY#", "02"}, {"#DATE#", "1/3/2002"}, {"#DAYOFWEEK#", "THURSDAY"},
        {"#TIMESTAMP#", "1/5/2002 9:05:05 AM"}}},
      {true, false, 5,
       {{"#SECOND#", "01"}, {"#TIME#", "9:05:03 AM"}, {"#TIME24#", "9:05:04"},
        {"#TIMESTAMP#", "1/5/2002 9:05:05 AM"}}},
  };
  for (const Case& c : cases) {
    TickingClock clock;
    TokenTable t;
    RefreshTimeTokens(t, clock, RefreshOptions(c.refresh_time, c.refresh_date));
    EXPECT_EQ(clock.readings, c.readings);
    const auto v = AsMap(t);
    for (const auto& [name, value] : c.expected) {
      EXPECT_EQ(v.at(name), value) << name << " time " << c.refresh_time << " date "
                                   << c.refresh_date;
    }
  }
}

// The clock does not move between the two calls, so the change from "09" to "9" comes from the
// separate refresh format alone.
TEST_F(DateTimeTokensTest, RefreshAtNineGivesHour24WithoutLeadingZero) {
  TokenTable t;
  AddDateTimeTokens(t, fake.clock);
  ASSERT_EQ(AsMap(t).at("#HOUR24#"), "09");
  RefreshTimeTokens(t, fake.clock, RefreshOptions(true, true));
  EXPECT_EQ(AsMap(t).at("#HOUR24#"), "9");
}

// Setting a value under a name the table lacks adds it, so a refresh also works on a table that
// never had the date and time tokens. The ones a refresh never updates stay absent.
TEST_F(DateTimeTokensTest, RefreshAddsTokensThatWereNeverBuilt) {
  TokenTable t;
  t.Add("#USER#=root");
  RefreshTimeTokens(t, fake.clock, RefreshOptions(true, true));
  const auto v = AsMap(t);
  EXPECT_EQ(v.at("#HOUR24#"), "9");
  EXPECT_EQ(v.at("#DATE#"), "1/5/2002");
  EXPECT_EQ(v.count("#AMPM#"), 0u);
  EXPECT_EQ(v.count("#DATECODE#"), 0u);
  EXPECT_TRUE(IsSorted(t));
  // The order is resumed: a later add lands in its sorted place.
  t.Add("#AAA#=1");
  EXPECT_EQ(t.NameAt(0), "#AAA#");
}

}  // namespace
}  // namespace lw
