#ifndef LW_TOKENS_RANDOM_H_
#define LW_TOKENS_RANDOM_H_

#include <cstdint>

namespace lw {

// The token engine's pseudo-random generator (a 32-bit linear congruential
// generator), seeded when the engine starts. Not for security.
class RandomGenerator {
 public:
  explicit RandomGenerator(uint32_t seed = 0) : state_(seed) {}

  // Sets the generator's state to `seed`.
  void Seed(uint32_t seed) { state_ = seed; }

  // Advances the state to state * 134775813 + 1 (mod 2^32) and returns the
  // upper 32 bits of the 64-bit product of the new state and `range`: a number
  // in 0 .. range - 1 (0 when range is 0).
  uint32_t Below(uint32_t range);

 private:
  uint32_t state_;
};

}  // namespace lw

#endif  // LW_TOKENS_RANDOM_H_
