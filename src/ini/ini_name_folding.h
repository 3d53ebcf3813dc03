#ifndef LW_INI_INI_NAME_FOLDING_H_
#define LW_INI_INI_NAME_FOLDING_H_

// How the INI reader compares section and key names without regard to
// letter case: ASCII a word at a time, the letters of the code page blocks
// through their table, and the hashes and signatures that let the index and
// the section reader skip most comparisons.

#include <cstdint>
#include <cstring>
#include <string_view>

namespace lw {

// True when `a` and `b` are the same name without regard to letter case, as
// section and key names are compared: ASCII letters, and the UTF-8 encoded
// letters of the Latin-1, Latin Extended-A, Greek and Cyrillic blocks, match
// their other case; every other byte must be equal. (Each of these letters is
// as long in UTF-8 as its other case, so matching names are equally long.)
bool IniNamesMatch(std::string_view a, std::string_view b);

namespace ini {

constexpr uint64_t kOnes = 0x0101010101010101ull;
constexpr uint64_t kHighBits = 0x8080808080808080ull;

// Eight bytes of a name as one word (any byte order will do for comparing).
inline uint64_t LoadWord(const char* p) {
  uint64_t w;
  std::memcpy(&w, p, sizeof w);
  return w;
}

// Code points that are not valid UTF-8 are kept apart from every real one:
// a stray byte b becomes kStrayByte + b and never changes case.
constexpr uint32_t kStrayByte = 0x110000;

// Decodes one UTF-8 character at s[i], advancing i. Invalid or overlong
// sequences give the stray first byte.
uint32_t NextCodePoint(std::string_view s, size_t& i);

// Hashes of a name with its letters folded: names that match have equal
// hashes. Sections and keys are hashed apart, so that their tables probe
// differently.
uint32_t SectionHash(std::string_view name);
uint32_t KeyHash(std::string_view name);

// A byte of a name as the signature keeps it: ASCII with the letter case bit
// set; any other byte as 0x80, since a letter's other case may be written
// with other bytes.
inline uint32_t SigByte(unsigned char c) { return c < 0x80 ? (c | 0x20u) : 0x80u; }

// Names that match (IniNamesMatch) have the same signature: their length
// (matching names are equally long) and their first and last byte, folded.
// Other names mostly differ in it, so comparing signatures first spares most
// full comparisons. (A length beyond 16 bits may wrap: signatures may then
// be equal for names that differ, never the reverse.)
inline uint32_t NameSig(std::string_view name) {
  if (name.empty()) return 0;
  return static_cast<uint32_t>(name.size()) << 16 |
         SigByte(static_cast<unsigned char>(name.front())) << 8 |
         SigByte(static_cast<unsigned char>(name.back()));
}

}  // namespace ini
}  // namespace lw

#endif  // LW_INI_INI_NAME_FOLDING_H_
