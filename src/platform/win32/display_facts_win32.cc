// The current display mode, through EnumDisplaySettingsA.
#include <windows.h>

#include <cstring>

#include "platform/display_facts.h"
#include "platform/system_parts.h"

namespace lw {
namespace {

class Win32DisplayFacts : public DisplayFacts {
 public:
  std::optional<DisplayModeFacts> DisplayMode() override {
    // EnumDisplaySettingsA(NULL, ENUM_CURRENT_SETTINGS) into a zeroed
    // DEVMODEA with its size set.
    DEVMODEA mode;
    std::memset(&mode, 0, sizeof mode);
    mode.dmSize = sizeof mode;
    if (!EnumDisplaySettingsA(nullptr, ENUM_CURRENT_SETTINGS, &mode)) return std::nullopt;
    return DisplayModeFacts{mode.dmPelsWidth, mode.dmPelsHeight, mode.dmBitsPerPel,
                            mode.dmDisplayFrequency};
  }
};

}  // namespace

DisplayFacts* NewSystemDisplayFacts() { return new Win32DisplayFacts; }

}  // namespace lw
