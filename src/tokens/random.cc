#include "tokens/random.h"

namespace lw {

uint32_t RandomGenerator::Below(uint32_t range) {
  // Unsigned arithmetic wraps modulo 2^32, which is the generator's rule.
  state_ = state_ * 134775813u + 1u;
  return static_cast<uint32_t>((static_cast<uint64_t>(state_) * range) >> 32);
}

}  // namespace lw
