#include "platform/percent_expansion.h"

#include <cstring>

namespace lw {

namespace {

inline char FoldAscii(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; }

// The value of `entry` when its name is `name`.
std::optional<std::string> MatchEntry(std::string_view entry, std::string_view name) {
  if (name.empty() || entry.size() <= name.size() || entry[name.size()] != '=') {
    return std::nullopt;
  }
  // The name ends at the first "=" after the entry's first character; a name
  // holding "=" can never match (the "=" would end it early).
  if (entry.find('=', 1) != name.size()) return std::nullopt;
  for (size_t k = 0; k < name.size(); ++k) {
    if (FoldAscii(entry[k]) != FoldAscii(name[k])) return std::nullopt;
  }
  return std::string(entry.substr(name.size() + 1));
}

}  // namespace

std::optional<std::string> LookUpVariable(const std::vector<std::string>& block,
                                          std::string_view name) {
  for (const std::string& entry : block) {
    if (auto value = MatchEntry(entry, name)) return value;
  }
  return std::nullopt;
}

std::optional<std::string_view> LookUpVariable(const char* const* block, std::string_view name) {
  // The same rule as MatchEntry, without measuring every entry first: a name
  // holding "=" after its first byte never matches, nor does one holding a
  // zero byte (which ends a C text); any other matches an entry whose first
  // bytes are the name's (case ignored) with "=" after them. Most entries
  // differ in their first byte, so the scan touches little more than one
  // byte of each.
  if (block == nullptr || name.empty() || name.find('=', 1) != std::string_view::npos ||
      name.find('\0') != std::string_view::npos) {
    return std::nullopt;
  }
  // The name's first byte in both cases, so that an entry whose first byte
  // differs costs one comparison or two.
  const char first = FoldAscii(name[0]);
  const char first_lower = first >= 'A' && first <= 'Z' ? static_cast<char>(first + 32) : first;
  for (; *block != nullptr; ++block) {
    const char* entry = *block;
    if (entry[0] != first && entry[0] != first_lower) continue;
    // Bytes written alike need no folding; the entry's terminating zero
    // equals no byte of the name in either form and ends the comparison.
    size_t k = 1;
    while (k < name.size() && (entry[k] == name[k] || FoldAscii(entry[k]) == FoldAscii(name[k]))) ++k;
    if (k == name.size() && entry[k] == '=') return std::string_view(entry + k + 1);
  }
  return std::nullopt;
}

}  // namespace lw
