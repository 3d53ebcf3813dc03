#ifndef LW_PLATFORM_POSIX_REGIONAL_POSIX_H_
#define LW_PLATFORM_POSIX_REGIONAL_POSIX_H_

#include <array>
#include <string>

#include "platform/clock.h"

namespace lw {

// What the C library's locale says about dates and times (nl_langinfo).
struct LocaleTimeFormats {
  std::string date_format;       // D_FMT, for example "%m/%d/%Y"
  std::string time_format;       // T_FMT, for example "%H:%M:%S" or "%r"
  std::string time_format_ampm;  // T_FMT_AMPM, for example "%I:%M:%S %p"
  std::string am;                // AM_STR
  std::string pm;                // PM_STR
  std::array<std::string, 12> months;             // MON_1..MON_12
  std::array<std::string, 12> abbreviated_months;  // ABMON_1..
  std::array<std::string, 7> days;                 // DAY_1 (Sunday)..
  std::array<std::string, 7> abbreviated_days;     // ABDAY_1..
};

// The regional settings that the locale's strftime formats describe. The
// date part falls back to the defaults of RegionalSettings (US English) when
// the date format is empty or uses a conversion that a short date pattern
// cannot express; the time part likewise when the time format shows no hour.
// Empty names and designators keep the defaults.
RegionalSettings RegionalFromLocaleFormats(const LocaleTimeFormats& formats);

// The regional settings of the named locale (as LC_ALL, LC_TIME or LANG
// name it); the US English defaults for the plain C locales and for a locale
// that is not installed.
RegionalSettings RegionalForLocale(const std::string& name);

// True for the locale names that stand for the plain C library locale
// (empty, "C", "POSIX", "C.UTF-8"...), whose formats are no region's own.
bool IsPlainCLocale(const std::string& name);

}  // namespace lw

#endif  // LW_PLATFORM_POSIX_REGIONAL_POSIX_H_
