#include "common/regional_text.h"

#include <string>

namespace lw {
namespace {

std::string Number(int value, int min_digits) {
  std::string text = std::to_string(value < 0 ? -value : value);
  while (static_cast<int>(text.size()) < min_digits) text.insert(text.begin(), '0');
  return value < 0 ? "-" + text : text;
}

// Index into a name table, kept in range whatever the moment holds.
size_t Clamp(int index, size_t count) {
  if (index < 0) return 0;
  if (static_cast<size_t>(index) >= count) return count - 1;
  return static_cast<size_t>(index);
}

}  // namespace

std::string ShortDateText(const LocalTime& t, const RegionalSettings& r) {
  const std::string& p = r.short_date;
  std::string out;
  size_t i = 0;
  while (i < p.size()) {
    const char c = p[i];
    if (c == '\'' || c == '"') {
      // Quoted literal text; in single quotes a doubled quote stands for one.
      size_t k = i + 1;
      while (k < p.size()) {
        if (p[k] == c) {
          if (c == '\'' && k + 1 < p.size() && p[k + 1] == '\'') {
            out += '\'';
            k += 2;
            continue;
          }
          break;
        }
        out += p[k++];
      }
      i = k < p.size() ? k + 1 : k;
      continue;
    }
    if (c == '/') {
      out += r.date_separator;
      ++i;
      continue;
    }
    // The pictures are d, M, y and g in exactly that case; every other
    // character, "D", "m" and "Y" included, is shown as it is.
    if (c != 'd' && c != 'M' && c != 'y' && c != 'g') {
      out += c;
      ++i;
      continue;
    }
    size_t run = 1;
    while (i + run < p.size() && p[i + run] == c) ++run;
    i += run;
    switch (c) {
      case 'd':
        if (run == 1) {
          out += Number(t.day, 1);
        } else if (run == 2) {
          out += Number(t.day, 2);
        } else if (run == 3) {
          out += r.day_abbreviations[Clamp(t.day_of_week, 7)];
        } else {
          out += r.day_names[Clamp(t.day_of_week, 7)];
        }
        break;
      case 'M':
        if (run == 1) {
          out += Number(t.month, 1);
        } else if (run == 2) {
          out += Number(t.month, 2);
        } else if (run == 3) {
          out += r.month_abbreviations[Clamp(t.month - 1, 12)];
        } else {
          out += r.month_names[Clamp(t.month - 1, 12)];
        }
        break;
      case 'y':
        // "y" and "yy" both give two digits, as the system's own date
        // formatting does.
        if (run <= 2) {
          out += Number(t.year % 100, 2);
        } else {
          out += Number(t.year, 4);
        }
        break;
      default:  // g, gg: the era of the Gregorian calendar
        out += "A.D.";
        break;
    }
  }
  return out;
}

std::string LongTimeText(const LocalTime& t, const RegionalSettings& r) {
  int hour = t.hour;
  if (!r.clock_24h) {
    hour %= 12;
    if (hour == 0) hour = 12;
  }
  std::string text = Number(hour, r.hour_leading_zero ? 2 : 1) + r.time_separator +
                     Number(t.minute, 2) + r.time_separator + Number(t.second, 2);
  if (r.clock_24h) return text;
  const std::string& designator = t.hour < 12 ? r.am : r.pm;
  // A region without designators gets no stray blank.
  if (designator.empty()) return text;
  return r.designator_first ? designator + " " + text : text + " " + designator;
}

std::string DateTimeText(const LocalTime& t, const RegionalSettings& r) {
  std::string text = ShortDateText(t, r);
  if (t.hour == 0 && t.minute == 0 && t.second == 0) return text;
  return text + " " + LongTimeText(t, r);
}

}  // namespace lw
