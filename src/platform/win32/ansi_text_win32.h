#ifndef LW_PLATFORM_WIN32_ANSI_TEXT_WIN32_H_
#define LW_PLATFORM_WIN32_ANSI_TEXT_WIN32_H_

// Reading 8-bit texts out of the buffers the ANSI calls fill.

#include <windows.h>

#include <cstring>
#include <string>
#include <vector>

namespace lw {

// The text of a filled buffer, up to its first zero character.
inline std::string CutAtZero(const char* buffer, size_t size) {
  return std::string(buffer, strnlen(buffer, size));
}

// A call of the form "length = Call(buffer, size)" asked for the length
// first, then read; empty when the length is 0 or the second call fails.
template <typename Call>
std::string SizedText(Call call) {
  UINT needed = call(nullptr, 0);
  if (needed == 0) return std::string();
  std::vector<char> buffer(needed + 1, '\0');
  UINT got = call(buffer.data(), needed);
  if (got == 0 || got >= buffer.size()) return std::string();
  return CutAtZero(buffer.data(), buffer.size());
}

}  // namespace lw

#endif  // LW_PLATFORM_WIN32_ANSI_TEXT_WIN32_H_
