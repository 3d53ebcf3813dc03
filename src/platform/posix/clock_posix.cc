#include <langinfo.h>
#include <locale.h>
#include <stdlib.h>
#include <time.h>
#include <unistd.h>

#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/posix/regional_posix.h"
#include "platform/system_parts.h"

namespace lw {
namespace {

// One piece of a strftime format: a conversion (with its flag, 0 when none)
// or literal text.
struct FormatPiece {
  char conversion = 0;
  char flag = 0;
  std::string literal;
};

// Splits a strftime format, replacing the composite conversions (%D, %F, %T,
// %R, %r) by their parts. nullopt for a format that ends inside a conversion.
std::optional<std::vector<FormatPiece>> SplitFormat(const std::string& format,
                                                    const std::string& ampm_format,
                                                    int depth = 0) {
  std::vector<FormatPiece> pieces;
  auto add_literal = [&pieces](const std::string& text) {
    if (pieces.empty() || pieces.back().conversion != 0) pieces.push_back(FormatPiece{});
    pieces.back().literal += text;
  };
  auto add_composite = [&](const std::string& inner) {
    if (depth > 2) return false;
    auto parts = SplitFormat(inner, ampm_format, depth + 1);
    if (!parts) return false;
    for (const FormatPiece& p : *parts) {
      if (p.conversion == 0) {
        add_literal(p.literal);
      } else {
        pieces.push_back(p);
      }
    }
    return true;
  };
  for (size_t i = 0; i < format.size(); ++i) {
    if (format[i] != '%') {
      add_literal(std::string(1, format[i]));
      continue;
    }
    ++i;
    char flag = 0;
    // GNU flags and a field width, then the E and O modifiers: none changes
    // which field is shown.
    while (i < format.size() && (format[i] == '-' || format[i] == '_' || format[i] == '0' ||
                                 format[i] == '^' || format[i] == '#')) {
      flag = format[i++];
    }
    while (i < format.size() && format[i] >= '0' && format[i] <= '9') ++i;
    while (i < format.size() && (format[i] == 'E' || format[i] == 'O')) ++i;
    if (i >= format.size()) return std::nullopt;
    const char c = format[i];
    bool ok = true;
    switch (c) {
      case '%':
        add_literal("%");
        break;
      case 'n':
      case 't':
        add_literal(" ");
        break;
      case 'D':
        ok = add_composite("%m/%d/%y");
        break;
      case 'F':
        ok = add_composite("%Y-%m-%d");
        break;
      case 'T':
        ok = add_composite("%H:%M:%S");
        break;
      case 'R':
        ok = add_composite("%H:%M");
        break;
      case 'r':
        ok = add_composite(ampm_format.empty() ? std::string("%I:%M:%S %p") : ampm_format);
        break;
      default:
        pieces.push_back(FormatPiece{c, flag, std::string()});
        break;
    }
    if (!ok) return std::nullopt;
  }
  return pieces;
}

// A literal of a short date pattern: written as it is unless it holds a
// character that the pattern language reads otherwise, then in single quotes.
std::string PatternLiteral(const std::string& text, const std::string& separator) {
  bool quote = false;
  for (char c : text) {
    const bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
    if (letter || c == '\'' || c == '"' || (c == '/' && separator != "/")) quote = true;
  }
  if (!quote) return text;
  std::string out = "'";
  for (char c : text) {
    out += c;
    if (c == '\'') out += '\'';
  }
  return out + "'";
}

// The short date pattern and separator of a strftime date format; false when
// the format cannot be expressed.
bool TranslateDate(const std::string& format, RegionalSettings& r) {
  auto pieces = SplitFormat(format, std::string());
  if (!pieces || pieces->empty()) return false;
  // The date separator is the first literal between two fields.
  std::string separator;
  for (size_t k = 1; k + 1 < pieces->size(); ++k) {
    const FormatPiece& p = (*pieces)[k];
    if (p.conversion == 0 && (*pieces)[k - 1].conversion != 0 &&
        (*pieces)[k + 1].conversion != 0) {
      separator = p.literal;
      break;
    }
  }
  if (separator.empty()) separator = "/";

  std::string pattern;
  int fields = 0;
  for (const FormatPiece& p : *pieces) {
    if (p.conversion == 0) {
      pattern += PatternLiteral(p.literal, separator);
      continue;
    }
    const bool no_pad = p.flag == '-' || p.flag == '_';
    switch (p.conversion) {
      case 'd':
        pattern += no_pad ? "d" : "dd";
        break;
      case 'e':
        pattern += p.flag == '0' ? "dd" : "d";
        break;
      case 'm':
        pattern += no_pad ? "M" : "MM";
        break;
      case 'Y':
        pattern += "yyyy";
        break;
      case 'y':
        pattern += "yy";
        break;
      case 'b':
      case 'h':
        pattern += "MMM";
        break;
      case 'B':
        pattern += "MMMM";
        break;
      case 'a':
        pattern += "ddd";
        break;
      case 'A':
        pattern += "dddd";
        break;
      default:
        return false;
    }
    ++fields;
  }
  if (fields == 0) return false;
  r.short_date = pattern;
  r.date_separator = separator;
  return true;
}

// The clock, leading zero, separator and designator position of a strftime
// time format; false when it shows no hour.
bool TranslateTime(const std::string& format, const std::string& ampm_format,
                   RegionalSettings& r) {
  auto pieces = SplitFormat(format, ampm_format);
  if (!pieces) return false;
  int hour_at = -1;
  int designator_at = -1;
  for (size_t k = 0; k < pieces->size(); ++k) {
    const char c = (*pieces)[k].conversion;
    if (hour_at < 0 && (c == 'H' || c == 'k' || c == 'I' || c == 'l')) hour_at = static_cast<int>(k);
    if (designator_at < 0 && (c == 'p' || c == 'P')) designator_at = static_cast<int>(k);
  }
  if (hour_at < 0) return false;
  const FormatPiece& hour = (*pieces)[hour_at];
  r.clock_24h = hour.conversion == 'H' || hour.conversion == 'k';
  if (hour.conversion == 'H' || hour.conversion == 'I') {
    r.hour_leading_zero = hour.flag != '-' && hour.flag != '_';
  } else {
    r.hour_leading_zero = hour.flag == '0';
  }
  r.time_separator = ":";
  if (static_cast<size_t>(hour_at) + 1 < pieces->size()) {
    const FormatPiece& next = (*pieces)[hour_at + 1];
    if (next.conversion == 0 && !next.literal.empty()) r.time_separator = next.literal;
  }
  r.designator_first = designator_at >= 0 && designator_at < hour_at;
  return true;
}

std::string EnvironmentText(const char* name) {
  const char* value = getenv(name);
  return value ? std::string(value) : std::string();
}

// The locale name in force for dates: LC_ALL, then LC_TIME, then LANG.
std::string TimeLocaleName() {
  for (const char* name : {"LC_ALL", "LC_TIME", "LANG"}) {
    std::string value = EnvironmentText(name);
    if (!value.empty()) return value;
  }
  return std::string();
}

class PosixClock : public Clock {
 public:
  LocalTime Now() override {
    timespec ts;
    clock_gettime(CLOCK_REALTIME, &ts);
    struct tm tm;
    localtime_r(&ts.tv_sec, &tm);
    LocalTime t;
    t.year = tm.tm_year + 1900;
    t.month = tm.tm_mon + 1;
    t.day = tm.tm_mday;
    t.day_of_week = tm.tm_wday;
    t.hour = tm.tm_hour;
    t.minute = tm.tm_min;
    t.second = tm.tm_sec;
    t.millisecond = static_cast<int>(ts.tv_nsec / 1000000);
    t.utc_offset_minutes = static_cast<int>(tm.tm_gmtoff / 60);
    return t;
  }

  uint32_t ThreadId() override { return static_cast<uint32_t>(gettid()); }

  uint32_t UtcMillisecondsOfDay() override {
    timespec ts;
    clock_gettime(CLOCK_REALTIME, &ts);
    return static_cast<uint32_t>((ts.tv_sec % 86400) * 1000 + ts.tv_nsec / 1000000);
  }

  int64_t SteadyMicroseconds() override {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<int64_t>(ts.tv_sec) * 1000000 + ts.tv_nsec / 1000;
  }

  void Sleep(int milliseconds) override {
    timespec ts{milliseconds / 1000, (milliseconds % 1000) * 1000000L};
    while (nanosleep(&ts, &ts) != 0) {
    }
  }

  // Derived on first use and kept for the process; the first use may come
  // from the thread that writes a run's links (its log lines) while the
  // other expands date tokens.
  const RegionalSettings& Regional() override {
    std::call_once(regional_read_, [this] { regional_ = RegionalForLocale(TimeLocaleName()); });
    return regional_;
  }

 private:
  std::once_flag regional_read_;
  RegionalSettings regional_;
};

}  // namespace

bool IsPlainCLocale(const std::string& name) {
  if (name.empty() || name == "C" || name == "POSIX") return true;
  return name.size() > 2 && name[0] == 'C' && name[1] == '.';
}

RegionalSettings RegionalFromLocaleFormats(const LocaleTimeFormats& f) {
  RegionalSettings r;
  if (!TranslateDate(f.date_format, r)) {
    r.short_date = RegionalSettings{}.short_date;
    r.date_separator = RegionalSettings{}.date_separator;
  }
  if (!TranslateTime(f.time_format, f.time_format_ampm, r)) {
    const RegionalSettings d;
    r.clock_24h = d.clock_24h;
    r.hour_leading_zero = d.hour_leading_zero;
    r.time_separator = d.time_separator;
    r.designator_first = d.designator_first;
  }
  if (!f.am.empty()) r.am = f.am;
  if (!f.pm.empty()) r.pm = f.pm;
  for (size_t m = 0; m < 12; ++m) {
    if (!f.months[m].empty()) r.month_names[m] = f.months[m];
    if (!f.abbreviated_months[m].empty()) r.month_abbreviations[m] = f.abbreviated_months[m];
  }
  for (size_t d = 0; d < 7; ++d) {
    if (!f.days[d].empty()) r.day_names[d] = f.days[d];
    if (!f.abbreviated_days[d].empty()) r.day_abbreviations[d] = f.abbreviated_days[d];
  }
  return r;
}

RegionalSettings RegionalForLocale(const std::string& name) {
  if (IsPlainCLocale(name)) return RegionalSettings{};
  locale_t locale = newlocale(LC_TIME_MASK, name.c_str(), static_cast<locale_t>(0));
  // A locale that is not installed tells nothing.
  if (locale == static_cast<locale_t>(0)) return RegionalSettings{};
  auto text = [locale](nl_item item) {
    const char* value = nl_langinfo_l(item, locale);
    return value ? std::string(value) : std::string();
  };
  LocaleTimeFormats f;
  f.date_format = text(D_FMT);
  f.time_format = text(T_FMT);
  f.time_format_ampm = text(T_FMT_AMPM);
  f.am = text(AM_STR);
  f.pm = text(PM_STR);
  static const nl_item kMonths[12] = {MON_1, MON_2, MON_3, MON_4,  MON_5,  MON_6,
                                      MON_7, MON_8, MON_9, MON_10, MON_11, MON_12};
  static const nl_item kAbMonths[12] = {ABMON_1, ABMON_2, ABMON_3, ABMON_4,  ABMON_5,  ABMON_6,
                                        ABMON_7, ABMON_8, ABMON_9, ABMON_10, ABMON_11, ABMON_12};
  static const nl_item kDays[7] = {DAY_1, DAY_2, DAY_3, DAY_4, DAY_5, DAY_6, DAY_7};
  static const nl_item kAbDays[7] = {ABDAY_1, ABDAY_2, ABDAY_3, ABDAY_4, ABDAY_5, ABDAY_6, ABDAY_7};
  for (int m = 0; m < 12; ++m) {
    f.months[m] = text(kMonths[m]);
    f.abbreviated_months[m] = text(kAbMonths[m]);
  }
  for (int d = 0; d < 7; ++d) {
    f.days[d] = text(kDays[d]);
    f.abbreviated_days[d] = text(kAbDays[d]);
  }
  freelocale(locale);
  return RegionalFromLocaleFormats(f);
}

Clock* NewSystemClock() { return new PosixClock; }

}  // namespace lw
