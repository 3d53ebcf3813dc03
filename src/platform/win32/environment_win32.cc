// Placeholder until this area is built.
#include "platform/system_parts.h"

namespace lw {

Environment* NewSystemEnvironment() { return nullptr; }

}  // namespace lw
