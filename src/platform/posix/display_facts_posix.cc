// No display mode is read on Linux: the display tokens show their values for
// settings that cannot be read.
#include "platform/display_facts.h"
#include "platform/system_parts.h"

namespace lw {
namespace {

class PosixDisplayFacts : public DisplayFacts {
 public:
  std::optional<DisplayModeFacts> DisplayMode() override { return std::nullopt; }
};

}  // namespace

DisplayFacts* NewSystemDisplayFacts() { return new PosixDisplayFacts; }

}  // namespace lw
