#ifndef LW_INI_INI_SECTION_H_
#define LW_INI_INI_SECTION_H_

// The section reader of the INI reader: one section of a parsed file, its key
// lines split once, and the value a lookup answers for a key line.

#include <string>
#include <string_view>
#include <vector>

#include "ini/ini_line_scanner.h"

namespace lw {

class IniFile;

// One section of a parsed IniFile, its key lines split once, for a reader
// that asks it for many keys: the answers are exactly those of
// IniFile::Lookup and IniFile::KeyNames for that section, at a fraction of
// the cost of asking the file for each. Holds views into the file, which
// must outlive it.
class IniSection {
 public:
  IniSection() = default;  // a missing section
  IniSection(const IniFile& file, std::string_view section);

  // IniFile::Lookup(section, key).
  std::string Lookup(std::string_view key) const;
  // IniFile::KeyNames(section).
  std::vector<std::string> KeyNames() const;

 private:
  friend class IniFile;
  // Splits the lines of a section's body, text[begin, end), keeping the
  // first of each name.
  void Read(std::string_view text, size_t begin, size_t end);

  std::vector<ini::KeyLine> keys_;  // first of each name, in file order
};

namespace ini {

// The text a lookup returns for a key line's value: one pair of matching
// enclosing quotes dropped, then cut to kMaxValue bytes (ini/ini_limits.h) without
// splitting a UTF-8 character.
std::string LookupValue(std::string_view value);

}  // namespace ini
}  // namespace lw

#endif  // LW_INI_INI_SECTION_H_
