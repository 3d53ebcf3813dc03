#include "lnk/shell_object.h"

#include <algorithm>

namespace lw::lnk {
namespace {

// The root objects a link can name without the shell, each with the sort-index
// byte of its root item as Windows writes it. The byte orders the desktop's
// children; the shell reads the class id, so any value opens the object, but
// a link made here should be the one Windows makes. Wine's shell writes 0 for
// every object, so the Windows build under Wine cannot show these values.
// Sources: the root folder shell item's sort-index table of libyal's libfwsi
// ("Windows Shell Item format": 0x44 Users, 0x50 My Computer, 0x58 My Network
// Places/Network, 0x60 Recycle Bin), and a link made by Windows to This PC
// (0x50; [MS-SHLLINK]'s own example item holds it too). The
// table lists 0x70 without naming its object; it is the Control Panel's
// (category view, the desktop's root item since Windows 7) as far as we know,
// not confirmed on Windows.
constexpr ShellObject kObjects[] = {
    {{0xE0, 0x4F, 0xD0, 0x20, 0xEA, 0x3A, 0x69, 0x10, 0xA2, 0xD8, 0x08, 0x00, 0x2B, 0x30, 0x30, 0x9D},
     0x50,
     "This PC"},  // {20D04FE0-3AEA-1069-A2D8-08002B30309D}
    {{0x40, 0xF0, 0x5F, 0x64, 0x81, 0x50, 0x1B, 0x10, 0x9F, 0x08, 0x00, 0xAA, 0x00, 0x2F, 0x95, 0x4E},
     0x60,
     "Recycle Bin"},  // {645FF040-5081-101B-9F08-00AA002F954E}
    {{0x68, 0x06, 0xEE, 0x26, 0x0A, 0xA0, 0xD7, 0x44, 0x93, 0x71, 0xBE, 0xB0, 0x64, 0xC9, 0x86, 0x83},
     0x70,
     "Control Panel"},  // {26EE0668-A00A-44D7-9371-BEB064C98683}
    {{0x0D, 0x1A, 0x2C, 0xF0, 0x21, 0xBE, 0x50, 0x43, 0x88, 0xB0, 0x73, 0x67, 0xFC, 0x96, 0xEF, 0x3C},
     0x58,
     "Network"},  // {F02C1A0D-BE21-4350-88B0-7367FC96EF3C}
    {{0x47, 0x1A, 0x03, 0x59, 0x72, 0x3F, 0xA7, 0x44, 0x89, 0xC5, 0x55, 0x95, 0xFE, 0x6B, 0x30, 0xEE},
     0x44,
     "the user's files folder"},  // {59031A47-3F72-44A7-89C5-5595FE6B30EE}
};

char AsciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; }

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i) {
    if (AsciiLower(text[i]) != prefix[i]) return false;
  }
  return true;
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}" into the stored byte order.
std::optional<ClassId> ParseBracedClassId(std::string_view s) {
  if (s.size() != 38 || s.front() != '{' || s.back() != '}') return std::nullopt;
  s = s.substr(1, 36);
  for (size_t dash : {8u, 13u, 18u, 23u}) {
    if (s[dash] != '-') return std::nullopt;
  }
  // The 32 digits as 16 bytes in text order.
  uint8_t text_order[16];
  size_t digit = 0;
  for (size_t i = 0; i < s.size(); ++i) {
    if (i == 8 || i == 13 || i == 18 || i == 23) continue;
    const int v = HexValue(s[i]);
    if (v < 0) return std::nullopt;
    if (digit % 2 == 0) text_order[digit / 2] = static_cast<uint8_t>(v << 4);
    else text_order[digit / 2] |= static_cast<uint8_t>(v);
    ++digit;
  }
  // The first three fields are numbers, stored little-endian.
  constexpr int kStoredFrom[16] = {3, 2, 1, 0, 5, 4, 7, 6, 8, 9, 10, 11, 12, 13, 14, 15};
  ClassId id{};
  for (int i = 0; i < 16; ++i) id[i] = text_order[kStoredFrom[i]];
  return id;
}

}  // namespace

std::span<const ShellObject> KnownShellObjects() { return kObjects; }

const ShellObject* FindShellObject(const ClassId& clsid) {
  const auto it = std::find_if(std::begin(kObjects), std::end(kObjects),
                               [&](const ShellObject& o) { return o.clsid == clsid; });
  return it == std::end(kObjects) ? nullptr : &*it;
}

ShellObjectName ParseShellObjectName(std::string_view text) {
  if (text.size() >= 2 && text.front() == '"' && text.back() == '"') text = text.substr(1, text.size() - 2);
  if (StartsWithNoCase(text, "shell:::")) {
    text.remove_prefix(8);
  } else if (text.substr(0, 2) == "::") {
    text.remove_prefix(2);
  } else {
    return {};
  }
  const std::optional<ClassId> id = ParseBracedClassId(text);
  if (!id) return {ShellObjectName::kMalformed, {}};
  return {ShellObjectName::kClassId, *id};
}

std::string ShellObjectTarget(const ClassId& clsid) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  constexpr int kTextFrom[16] = {3, 2, 1, 0, 5, 4, 7, 6, 8, 9, 10, 11, 12, 13, 14, 15};
  std::string out = "::{";
  for (int i = 0; i < 16; ++i) {
    if (i == 4 || i == 6 || i == 8 || i == 10) out += '-';
    const uint8_t b = clsid[kTextFrom[i]];
    out += kDigits[b >> 4];
    out += kDigits[b & 0xF];
  }
  out += '}';
  return out;
}

std::optional<std::string> ShellParsingName(std::string_view text) {
  const ShellObjectName name = ParseShellObjectName(text);
  if (name.kind != ShellObjectName::kClassId) return std::nullopt;
  return ShellObjectTarget(name.clsid);
}

}  // namespace lw::lnk
