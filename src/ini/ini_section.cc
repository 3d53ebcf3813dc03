#include "ini/ini_section.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "ini/ini_file.h"
#include "ini/ini_hash_slots.h"
#include "ini/ini_limits.h"
#include "ini/ini_line_scanner.h"
#include "ini/ini_name_folding.h"

namespace lw {
namespace ini {
namespace {

// `value` cut to at most `max` bytes without splitting a UTF-8 character.
std::string_view CutValue(std::string_view value, size_t max) {
  if (value.size() <= max) return value;
  // Find the start of the character that holds byte `max`; when it is a
  // well-formed multi-byte character begun before the cut, cut before it.
  size_t start = max;
  while (start > 0 && max - start < 3 &&
         (static_cast<unsigned char>(value[start]) & 0xc0) == 0x80) {
    --start;
  }
  if (start < max) {
    size_t i = start;
    uint32_t cp = NextCodePoint(value, i);
    if (cp < kStrayByte && i > max) return value.substr(0, start);
  }
  return value.substr(0, max);
}

}  // namespace

std::string LookupValue(std::string_view value) {
  if (value.size() >= 2 && (value[0] == '"' || value[0] == '\'') && value.back() == value[0]) {
    value = value.substr(1, value.size() - 2);
  }
  return std::string(CutValue(value, kMaxValue));
}

}  // namespace ini

using ini::ForEachKeyLine;
using ini::Insert;
using ini::KeyHash;
using ini::KeyLine;
using ini::kNoRecord;
using ini::NameSig;
using ini::Reserve;
using ini::TrimArgument;

IniSection::IniSection(const IniFile& file, std::string_view section) {
  const int64_t s = file.SectionIndex(section);
  if (s < 0) return;
  const IniFile::SectionRecord& rec = file.sections_[static_cast<size_t>(s)];
  Read(file.text_view(), rec.body_begin, rec.body_end);
}

void IniSection::Read(std::string_view text, size_t begin, size_t end) {
  // Room for a job section's keys in one allocation, without holding much
  // more than a big section needs.
  keys_.reserve(std::min<size_t>((end - begin) / 16 + 1, 1024));
  // A repeated name is found by comparing with the keys kept so far while
  // they are few (their signatures tell most names apart at once); from
  // kFew keys on, through a table of their name hashes, so that a big
  // section is read in linear time.
  constexpr size_t kFew = 32;
  std::vector<uint32_t> slots;   // key index + 1, by KeyHash; 0 = free
  std::vector<uint32_t> hashes;  // KeyHash of each kept key, once there is a table
  auto add_hashed = [&](size_t index, uint32_t hash) {
    hashes.push_back(hash);
    Reserve(slots, hashes.size(), [&](uint32_t i) { return hashes[i]; });
    Insert(slots, hash, index);
  };
  // One bit per signature kept while the keys are few (a bit chosen by the
  // signature's top bits after a multiply): a name whose bit is clear is new
  // without comparing it with any.
  uint64_t sig_bits = 0;
  ForEachKeyLine(text, begin, end, [&](const KeyLine& k) {
    if (keys_.size() < kFew) {
      const uint64_t bit = uint64_t{1} << ((k.sig * 0x9e3779b9u) >> 26);
      if ((sig_bits & bit) != 0) {
        for (const KeyLine& kept : keys_) {
          if (kept.sig == k.sig && IniNamesMatch(kept.name, k.name)) return false;
        }
      }
      sig_bits |= bit;
      keys_.push_back(k);
      if (keys_.size() == kFew) {
        for (size_t i = 0; i < keys_.size(); ++i) add_hashed(i, KeyHash(keys_[i].name));
      }
      return false;
    }
    const uint32_t hash = KeyHash(k.name);
    const size_t mask = slots.size() - 1;
    for (size_t at = hash & mask; slots[at] != kNoRecord; at = (at + 1) & mask) {
      const uint32_t i = slots[at] - 1;
      if (hashes[i] == hash && IniNamesMatch(keys_[i].name, k.name)) return false;
    }
    keys_.push_back(k);
    add_hashed(keys_.size() - 1, hash);
    return false;
  });
}

std::string IniSection::Lookup(std::string_view key) const {
  key = TrimArgument(key);
  const uint32_t sig = NameSig(key);
  for (const KeyLine& k : keys_) {
    if (k.sig != sig || !IniNamesMatch(k.name, key)) continue;
    return k.has_value ? ini::LookupValue(k.value) : std::string();
  }
  return std::string();
}

std::vector<std::string> IniSection::KeyNames() const {
  std::vector<std::string> names;
  names.reserve(keys_.size());
  for (const KeyLine& k : keys_) {
    if (k.has_value) names.emplace_back(k.name);
  }
  return names;
}

}  // namespace lw
