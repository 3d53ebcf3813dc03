// The process environment on Windows, straight from the system calls: the
// ANSI ones for text in the ANSI code page, the Unicode ones for text in
// UTF-8 (see platform/run_text.h), which the ANSI code page could not carry.
#include <windows.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <cwchar>
#include <optional>
#include <string>
#include <vector>

#include "platform/environment.h"
#include "platform/percent_expansion.h"
#include "platform/system_parts.h"
#include "platform/win32/run_text_win32.h"

namespace lw {
namespace {

// ExpandEnvironmentStrings through `expand` ("needed = Call(source, buffer,
// size)"), for either width of character.
template <typename Char, typename Call>
std::optional<std::basic_string<Char>> Expand(const Char* text, Call expand) {
  // First the size (terminating zero included), then the expansion into a
  // buffer of that size. Should the answer still not fit (the environment
  // changed in between), ask again with the size now reported rather than
  // keep a cut text.
  DWORD size = expand(text, nullptr, 0);
  for (int attempt = 0; attempt < 4; ++attempt) {
    if (size == 0) return std::nullopt;
    std::vector<Char> buffer(size + 1, 0);
    const DWORD needed = expand(text, buffer.data(), size);
    if (needed == 0) return std::nullopt;
    if (needed <= size) {
      buffer[size] = 0;
      return std::basic_string<Char>(buffer.data());  // up to the first zero
    }
    size = needed;
  }
  return std::nullopt;
}

class Win32Environment : public Environment {
 public:
  explicit Win32Environment(TextForm form) : form_(form), utf8_(form == TextForm::kUtf8) {}

  std::optional<std::string> ExpandVariables(const std::string& text) override {
    if (utf8_) {
      // The text up to its first zero, as the ANSI call would see it.
      const std::wstring wide = WideFromText(form_, std::string_view(text.c_str()));
      std::optional<std::wstring> expanded = Expand(wide.c_str(), [](const WCHAR* s, WCHAR* b, DWORD n) {
        return ExpandEnvironmentStringsW(s, b, n);
      });
      if (!expanded) return std::nullopt;
      return TextFromWide(form_, *expanded);
    }
    return Expand(text.c_str(), [](const char* s, char* b, DWORD n) { return ExpandEnvironmentStringsA(s, b, n); });
  }

  std::vector<std::string> Block() override {
    std::vector<std::string> texts;
    if (utf8_) {
      WCHAR* wide = GetEnvironmentStringsW();
      if (wide == nullptr) return texts;
      for (const WCHAR* p = wide; *p != 0; p += std::wcslen(p) + 1) texts.push_back(TextFromWide(form_, p));
      FreeEnvironmentStringsW(wide);
      return texts;
    }
    char* block = GetEnvironmentStringsA();
    if (block == nullptr) return texts;
    // Texts each ended by a zero; an empty text ends the series.
    for (const char* p = block; *p != '\0'; p += std::strlen(p) + 1) texts.emplace_back(p);
    FreeEnvironmentStringsA(block);
    return texts;
  }

  // The block's own rule is the system's: names without regard to case.
  std::optional<std::string> Variable(const std::string& name) override { return LookUpVariable(Block(), name); }

  std::array<uint8_t, 256> UpperCaseMap() override {
    if (utf8_) {
      // UTF-8: only the ASCII letters change, so that no byte of a
      // multi-byte character is ever taken for another.
      std::array<uint8_t, 256> map{};
      for (int b = 0; b <= 255; ++b) map[b] = static_cast<uint8_t>(b >= 'a' && b <= 'z' ? b - 32 : b);
      return map;
    }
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

 private:
  const TextForm form_;
  const bool utf8_;
};

}  // namespace

Environment* NewSystemEnvironment(TextForm form) { return new Win32Environment(form); }

}  // namespace lw
