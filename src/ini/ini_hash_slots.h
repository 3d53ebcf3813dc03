#ifndef LW_INI_INI_HASH_SLOTS_H_
#define LW_INI_INI_HASH_SLOTS_H_

// The open-addressing tables of the INI reader (the index's sections, a big
// section's keys): slots holding a record's index + 1, probed linearly from
// the record's hash, at most half full.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace lw {
namespace ini {

constexpr uint32_t kNoRecord = 0;

// Grows `slots` to hold `count` records at most half full (and makes its
// first table). `hash_of(i)` is the stored hash of record i.
template <typename HashOf>
inline void Reserve(std::vector<uint32_t>& slots, size_t count, HashOf hash_of) {
  if (!slots.empty() && count * 2 <= slots.size()) return;
  size_t size = 64;
  while (size < count * 2) size *= 2;
  std::vector<uint32_t> grown(size, kNoRecord);
  for (uint32_t ref : slots) {
    if (ref == kNoRecord) continue;
    size_t at = hash_of(ref - 1) & (size - 1);
    while (grown[at] != kNoRecord) at = (at + 1) & (size - 1);
    grown[at] = ref;
  }
  slots.swap(grown);
}

inline void Insert(std::vector<uint32_t>& slots, uint32_t hash, size_t index) {
  size_t mask = slots.size() - 1;
  size_t at = hash & mask;
  while (slots[at] != kNoRecord) at = (at + 1) & mask;
  slots[at] = static_cast<uint32_t>(index + 1);
}

}  // namespace ini
}  // namespace lw

#endif  // LW_INI_INI_HASH_SLOTS_H_
