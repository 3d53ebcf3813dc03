// Placeholder until this provider is built.
#include "tokens/providers.h"

namespace lw {

void AddSystemTokens(TokenTable&) {}

}  // namespace lw
