#ifndef LW_PLATFORM_DISPLAY_FACTS_H_
#define LW_PLATFORM_DISPLAY_FACTS_H_

// The current display mode, for the display provider. A call never throws; a
// fake may throw to stand for an error raised inside it.

#include <cstdint>
#include <optional>

namespace lw {

// The current display mode, as DEVMODEA reports it.
struct DisplayModeFacts {
  uint32_t width = 0;      // dmPelsWidth
  uint32_t height = 0;     // dmPelsHeight
  uint32_t bits = 0;       // dmBitsPerPel
  uint32_t frequency = 0;  // dmDisplayFrequency
};

class DisplayFacts {
 public:
  virtual ~DisplayFacts() = default;

  // The current mode of the current display device, read afresh; nullopt
  // when the settings cannot be read. POSIX: nullopt.
  virtual std::optional<DisplayModeFacts> DisplayMode() = 0;
};

}  // namespace lw

#endif  // LW_PLATFORM_DISPLAY_FACTS_H_
