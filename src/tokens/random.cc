#include "tokens/random.h"

namespace lw {

namespace {
uint32_t g_seed = 0;
}  // namespace

void SeedRandom(uint32_t seed) { g_seed = seed; }

uint32_t RandomBelow(uint32_t range) {
  // Unsigned arithmetic wraps modulo 2^32, which is the generator's rule.
  g_seed = g_seed * 134775813u + 1u;
  return static_cast<uint32_t>((static_cast<uint64_t>(g_seed) * range) >> 32);
}

}  // namespace lw
