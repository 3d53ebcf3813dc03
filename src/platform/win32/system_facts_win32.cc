// Placeholder until this area is built.
#include "platform/system_parts.h"

namespace lw {

SystemFacts* NewSystemFacts() { return nullptr; }

}  // namespace lw
