#include <windows.h>

#include "platform/clock.h"
#include "platform/system_parts.h"

namespace lw {
namespace {

class Win32Clock : public Clock {
 public:
  LocalTime Now() override {
    SYSTEMTIME st;
    GetLocalTime(&st);
    LocalTime t;
    t.year = st.wYear;
    t.month = st.wMonth;
    t.day = st.wDay;
    t.day_of_week = st.wDayOfWeek;
    t.hour = st.wHour;
    t.minute = st.wMinute;
    t.second = st.wSecond;
    t.millisecond = st.wMilliseconds;
    return t;
  }

  uint32_t UtcMillisecondsOfDay() override {
    SYSTEMTIME st;
    GetSystemTime(&st);
    return ((st.wHour * 60u + st.wMinute) * 60u + st.wSecond) * 1000u + st.wMilliseconds;
  }

  void Sleep(int milliseconds) override { ::Sleep(static_cast<DWORD>(milliseconds)); }

  // TODO(regional): read with GetLocaleInfoA once.
  const RegionalSettings& Regional() override { return regional_; }

 private:
  RegionalSettings regional_;
};

}  // namespace

Clock* NewSystemClock() { return new Win32Clock; }

}  // namespace lw
