#include <gtest/gtest.h>

#include <string>

#include "common/regional_text.h"
#include "platform/posix/regional_posix.h"

namespace lw {
namespace {

LocaleTimeFormats Formats(const char* date, const char* time, const char* ampm = "",
                          const char* am = "", const char* pm = "") {
  LocaleTimeFormats f;
  f.date_format = date;
  f.time_format = time;
  f.time_format_ampm = ampm;
  f.am = am;
  f.pm = pm;
  return f;
}

struct TranslationCase {
  const char* name;
  LocaleTimeFormats formats;
  const char* short_date;
  const char* date_separator;
  // The date-time text of 09:05:03 and 15:04:05 on Saturday 5 January 2002.
  const char* morning;
  const char* afternoon;
};

TEST(RegionalFromLocaleFormatsTest, TranslatesStrftimeFormats) {
  const TranslationCase cases[] = {
      {"en_US", Formats("%m/%d/%Y", "%r", "%I:%M:%S %p", "AM", "PM"), "MM/dd/yyyy", "/",
       "01/05/2002 09:05:03 AM", "01/05/2002 03:04:05 PM"},
      {"de_DE", Formats("%d.%m.%Y", "%T"), "dd.MM.yyyy", ".", "05.01.2002 09:05:03",
       "05.01.2002 15:04:05"},
      {"en_GB", Formats("%d/%m/%y", "%T", "%l:%M:%S %P", "am", "pm"), "dd/MM/yy", "/",
       "05/01/02 09:05:03", "05/01/02 15:04:05"},
      {"ISO", Formats("%F", "%H.%M.%S"), "yyyy-MM-dd", "-", "2002-01-05 09.05.03",
       "2002-01-05 15.04.05"},
      {"no padding", Formats("%-d.%-m.%Y", "%-I:%M:%S %p", "", "vorm.", "nachm."),
       "d.M.yyyy", ".", "5.1.2002 9:05:03 vorm.", "5.1.2002 3:04:05 nachm."},
      {"designator first", Formats("%Y/%m/%d", "%p %I:%M:%S", "", "AM", "PM"), "yyyy/MM/dd",
       "/", "2002/01/05 AM 09:05:03", "2002/01/05 PM 03:04:05"},
      {"literal letters", Formats("%d de %B de %Y", "%k:%M:%S"), "dd' de 'MMMM' de 'yyyy",
       " de ", "05 de January de 2002 9:05:03", "05 de January de 2002 15:04:05"},
      {"names", Formats("%a %e-%b-%y", "%T"), "ddd d-MMM-yy", " ", "Sat 5-Jan-02 09:05:03",
       "Sat 5-Jan-02 15:04:05"},
      // Nothing usable: the US English settings.
      {"empty", Formats("", ""), "M/d/yyyy", "/", "1/5/2002 9:05:03 AM",
       "1/5/2002 3:04:05 PM"},
      {"unknown conversion", Formats("%j/%Y", "%s"), "M/d/yyyy", "/", "1/5/2002 9:05:03 AM",
       "1/5/2002 3:04:05 PM"},
      {"no fields", Formats("today", "now"), "M/d/yyyy", "/", "1/5/2002 9:05:03 AM",
       "1/5/2002 3:04:05 PM"},
  };
  for (const auto& c : cases) {
    const RegionalSettings r = RegionalFromLocaleFormats(c.formats);
    EXPECT_EQ(r.short_date, c.short_date) << c.name;
    EXPECT_EQ(r.date_separator, c.date_separator) << c.name;
    EXPECT_EQ(DateTimeText(LocalTime{2002, 1, 5, 6, 9, 5, 3, 0}, r), c.morning) << c.name;
    EXPECT_EQ(DateTimeText(LocalTime{2002, 1, 5, 6, 15, 4, 5, 0}, r), c.afternoon) << c.name;
  }
}

TEST(RegionalFromLocaleFormatsTest, LiteralSlashUnderAnotherSeparatorIsQuoted) {
  const RegionalSettings r = RegionalFromLocaleFormats(Formats("%d.%m.%Y (%m/%y)", "%T"));
  EXPECT_EQ(ShortDateText(LocalTime{2002, 1, 5, 6, 0, 0, 0, 0}, r), "05.01.2002 (01/02)");
}

TEST(RegionalFromLocaleFormatsTest, NamesAndDesignatorsFromTheLocale) {
  LocaleTimeFormats f = Formats("%A %d %B", "%T", "", "", "");
  f.days[6] = "samedi";
  f.months[0] = "janvier";
  const RegionalSettings r = RegionalFromLocaleFormats(f);
  EXPECT_EQ(ShortDateText(LocalTime{2002, 1, 5, 6, 0, 0, 0, 0}, r), "samedi 05 janvier");
  // Empty designators keep the defaults.
  EXPECT_EQ(r.am, "AM");
  EXPECT_EQ(r.pm, "PM");
  EXPECT_EQ(r.day_names[0], "Sunday");
}

TEST(IsPlainCLocaleTest, Names) {
  for (const char* name : {"", "C", "POSIX", "C.UTF-8", "C.utf8"}) {
    EXPECT_TRUE(IsPlainCLocale(name)) << name;
  }
  for (const char* name : {"en_US.UTF-8", "de_DE", "Ca_ES"}) {
    EXPECT_FALSE(IsPlainCLocale(name)) << name;
  }
}

}  // namespace
}  // namespace lw

namespace lw {
namespace {

TEST(RegionalForLocaleTest, PlainAndMissingLocalesGiveUsEnglish) {
  const RegionalSettings us;
  for (const char* name : {"C", "POSIX", "C.UTF-8", "xx_NOWHERE.UTF-8"}) {
    const RegionalSettings r = RegionalForLocale(name);
    EXPECT_EQ(r.short_date, us.short_date) << name;
    EXPECT_EQ(r.clock_24h, us.clock_24h) << name;
    EXPECT_EQ(r.hour_leading_zero, us.hour_leading_zero) << name;
    EXPECT_EQ(r.am, us.am) << name;
  }
}

}  // namespace
}  // namespace lw
