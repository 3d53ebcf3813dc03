// Placeholder until these providers are built.
#include "tokens/providers.h"

namespace lw {

void AddAdapterTokens(TokenTable&) {}
void AddDisplayTokens(TokenTable&) {}
void AddWmiTokens(TokenTable&) {}

}  // namespace lw
