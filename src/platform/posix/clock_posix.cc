#include <time.h>

#include "platform/clock.h"
#include "platform/system_parts.h"

namespace lw {
namespace {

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
    return t;
  }

  uint32_t UtcMillisecondsOfDay() override {
    timespec ts;
    clock_gettime(CLOCK_REALTIME, &ts);
    return static_cast<uint32_t>((ts.tv_sec % 86400) * 1000 + ts.tv_nsec / 1000000);
  }

  void Sleep(int milliseconds) override {
    timespec ts{milliseconds / 1000, (milliseconds % 1000) * 1000000L};
    while (nanosleep(&ts, &ts) != 0) {
    }
  }

  // TODO(regional): derive from the C library's locale.
  const RegionalSettings& Regional() override { return regional_; }

 private:
  RegionalSettings regional_;
};

}  // namespace

Clock* NewSystemClock() { return new PosixClock; }

}  // namespace lw
