// Placeholder until this provider is built.
#include "tokens/providers.h"

namespace lw {

void AddFolderTokens(TokenTable&) {}

}  // namespace lw
