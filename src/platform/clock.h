#ifndef LW_PLATFORM_CLOCK_H_
#define LW_PLATFORM_CLOCK_H_

#include <cstdint>

#include "common/local_time.h"

namespace lw {

class Clock {
 public:
  virtual ~Clock() = default;

  // The current local date and time, with the offset from UTC in force at
  // that moment (both from one reading of the clock).
  virtual LocalTime Now() = 0;

  // The system's id of the calling thread (the log's records name the
  // thread that wrote them; a run writes from more than one).
  virtual uint32_t ThreadId() = 0;

  // Milliseconds since midnight UTC (seeds the random tokens).
  virtual uint32_t UtcMillisecondsOfDay() = 0;

  // Microseconds on a clock that only runs forward, from a start of its own:
  // for measuring how long something took, never for the time of day.
  virtual int64_t SteadyMicroseconds() = 0;

  // Waits about `milliseconds`.
  virtual void Sleep(int milliseconds) = 0;

  // The user's regional settings; the same answer for the whole process.
  virtual const RegionalSettings& Regional() = 0;
};

}  // namespace lw

#endif  // LW_PLATFORM_CLOCK_H_
