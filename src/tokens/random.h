#ifndef LW_TOKENS_RANDOM_H_
#define LW_TOKENS_RANDOM_H_

#include <cstdint>

namespace lw {

// The program's one pseudo-random generator (a 32-bit linear congruential
// generator), seeded once when the token engine starts. Not for security.

// Sets the generator's state to `seed`.
void SeedRandom(uint32_t seed);

// Advances the state to state * 134775813 + 1 (mod 2^32) and returns the
// upper 32 bits of the 64-bit product of the new state and `range`: a number
// in 0 .. range - 1 (0 when range is 0).
uint32_t RandomBelow(uint32_t range);

}  // namespace lw

#endif  // LW_TOKENS_RANDOM_H_
