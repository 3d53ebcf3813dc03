// Placeholder until this area is built.
#include "platform/system_parts.h"

namespace lw {

LinkSaver* NewSystemLinkSaver() { return nullptr; }

}  // namespace lw
