#ifndef LW_COMMON_REGIONAL_TEXT_H_
#define LW_COMMON_REGIONAL_TEXT_H_

#include <string>

#include "common/local_time.h"

namespace lw {

// The regional date and time texts, pure functions of a moment and explicit
// settings (the settings come from Clock::Regional()).

// The date by the short date pattern (d, dd, M, MM, MMM, MMMM, yy, yyyy...,
// with the pattern's "/" standing for the date separator).
std::string ShortDateText(const LocalTime& t, const RegionalSettings& r);

// The hour (leading zero when asked; 1..12 on a 12-hour clock), the time
// separator, two-digit minutes, the separator, two-digit seconds; on a 12-hour
// clock the designator after a blank, or before it followed by a blank.
std::string LongTimeText(const LocalTime& t, const RegionalSettings& r);

// The short date text, then, unless the time of day is exactly 00:00:00
// (milliseconds not counted), a blank and the long time text.
std::string DateTimeText(const LocalTime& t, const RegionalSettings& r);

}  // namespace lw

#endif  // LW_COMMON_REGIONAL_TEXT_H_
