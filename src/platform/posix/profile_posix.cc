// Placeholder until this area is built.
#include "platform/system_parts.h"

namespace lw {

Profile* NewSystemProfile() { return nullptr; }

}  // namespace lw
