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

std::optional<std::string> LookUpVariable(const char* const* block, std::string_view name) {
  if (block == nullptr) return std::nullopt;
  for (; *block != nullptr; ++block) {
    if (auto value = MatchEntry(std::string_view(*block, std::strlen(*block)), name)) return value;
  }
  return std::nullopt;
}

}  // namespace lw
