#include "ini/ini_layout.h"

#include <cstring>
#include <string_view>

#include "ini/ini_line_scanner.h"

namespace lw {
namespace {

bool Printable(unsigned char c) { return c > ' ' && c < 0x7f; }

// The header line `line` (from its "[" to its end) as every reader takes it.
bool PlainHeader(std::string_view line) {
  const size_t close = line.find(']');
  if (close == std::string_view::npos || line.find(']', close + 1) != std::string_view::npos) return false;
  const std::string_view name = ini::TrimBlanks(line.substr(1, close - 1));
  if (name.empty()) return true;
  if (!Printable(static_cast<unsigned char>(name.front())) || !Printable(static_cast<unsigned char>(name.back()))) {
    return false;
  }
  for (char c : name) {
    if (static_cast<unsigned char>(c) < ' ' || static_cast<unsigned char>(c) >= 0x7f) return false;
  }
  return true;
}

}  // namespace

bool IniLayoutIsPlain(std::string_view text) {
  if (std::memchr(text.data(), '\0', text.size()) != nullptr) return false;
  size_t pos = 0;
  while (pos < text.size()) {
    // Blanks before a line's first character, and empty lines, in one go.
    while (pos < text.size() && ini::IsBlank(static_cast<unsigned char>(text[pos]))) ++pos;
    if (pos == text.size()) break;
    const size_t end = ini::FindLineMarks(text.data(), pos, text.size(), text.size()).end;
    if (text[pos] == '[' && !PlainHeader(text.substr(pos, end - pos))) return false;
    pos = end;
  }
  return true;
}

}  // namespace lw
