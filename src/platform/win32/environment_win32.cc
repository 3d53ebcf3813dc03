// The process environment on Windows, straight from the system calls.
#include <windows.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "platform/environment.h"
#include "platform/system_parts.h"

namespace lw {
namespace {

class Win32Environment : public Environment {
 public:
  std::optional<std::string> ExpandVariables(const std::string& text) override {
    // First the size (terminating zero included), then the expansion into a
    // buffer of that size. Should the answer still not fit (the environment
    // changed in between), ask again with the size now reported rather than
    // keep a cut text.
    DWORD size = ExpandEnvironmentStringsA(text.c_str(), nullptr, 0);
    for (int attempt = 0; attempt < 4; ++attempt) {
      if (size == 0) return std::nullopt;
      std::vector<char> buffer(size + 1, '\0');
      const DWORD needed = ExpandEnvironmentStringsA(text.c_str(), buffer.data(), size);
      if (needed == 0) return std::nullopt;
      if (needed <= size) {
        buffer[size] = '\0';
        return std::string(buffer.data());  // up to the first zero
      }
      size = needed;
    }
    return std::nullopt;
  }

  std::vector<std::string> Block() override {
    std::vector<std::string> texts;
    char* block = GetEnvironmentStringsA();
    if (block == nullptr) return texts;
    // Texts each ended by a zero; an empty text ends the series.
    for (const char* p = block; *p != '\0'; p += std::strlen(p) + 1) texts.emplace_back(p);
    FreeEnvironmentStringsA(block);
    return texts;
  }

  std::array<uint8_t, 256> UpperCaseMap() override {
    // Every byte value but zero through the ANSI code page's upper-casing in
    // one call; zero would end the text, so it maps to itself.
    char bytes[255];
    for (int b = 1; b <= 255; ++b) bytes[b - 1] = static_cast<char>(b);
    CharUpperBuffA(bytes, 255);
    std::array<uint8_t, 256> map{};
    map[0] = 0;
    for (int b = 1; b <= 255; ++b) map[b] = static_cast<uint8_t>(bytes[b - 1]);
    return map;
  }
};

}  // namespace

Environment* NewSystemEnvironment() { return new Win32Environment; }

}  // namespace lw
