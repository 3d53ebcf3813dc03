#ifndef LW_PLATFORM_POSIX_INI_FILE_H_
#define LW_PLATFORM_POSIX_INI_FILE_H_

// The POSIX stand-in for the Windows profile lookup: one INI file parsed once
// into an index, then asked for single values. The rules are those of
// GetPrivateProfileStringA as measured on Windows, with the few deliberate
// choices noted in ini_file.cc.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace lw {

// True when `a` and `b` are the same name without regard to letter case, as
// section and key names are compared: ASCII letters, and the UTF-8 encoded
// letters of the Latin-1, Latin Extended-A, Greek and Cyrillic blocks, match
// their other case; every other byte must be equal.
bool IniNamesMatch(std::string_view a, std::string_view b);

// The text of a file's bytes as the lookup reads it: a UTF-8 byte order mark
// is dropped, UTF-16 (little or big endian, with its byte order mark) becomes
// UTF-8, and any other content is taken byte for byte.
std::string IniTextOf(std::string_view raw);

class IniFile {
 public:
  // Parses `raw`, the whole content of a file. Never fails: content that is
  // not INI text simply holds no reachable values.
  explicit IniFile(std::string raw);

  IniFile(const IniFile&) = delete;
  IniFile& operator=(const IniFile&) = delete;

  // The value of `key` in `section`, as the Windows profile lookup returns it
  // with an empty default and a 2048-byte buffer: blanks around the two names
  // are ignored, names match as IniNamesMatch says, only the first section of
  // a name and the first key of a name in it count, one pair of matching
  // enclosing quotes is dropped and the value is cut to 2047 bytes. Empty
  // when the section or key is missing or the key line has no "=".
  std::string Lookup(std::string_view section, std::string_view key) const;

  // The bytes this parse was made from.
  const std::string& raw() const { return raw_; }

  // How many reachable sections and keys were indexed.
  size_t section_count() const { return sections_.size(); }
  size_t key_count() const { return keys_.size(); }

 private:
  // A piece of text_, by offset, so that moving the strings keeps it valid.
  struct Span {
    uint32_t off = 0;
    uint32_t len = 0;
  };
  struct SectionRecord {
    Span name;
    uint32_t hash;  // of the name; kept so that probes and growth skip rehashing
  };
  struct KeyRecord {
    uint32_t section;
    uint32_t hash;  // of the section and the name
    Span name;
    Span value;
    bool has_value;
  };

  std::string_view View(Span s) const { return text_view().substr(s.off, s.len); }
  std::string_view text_view() const;
  void Parse();
  // Index of the section or key record, or -1.
  int64_t FindSection(std::string_view name, uint32_t hash) const;
  int64_t FindKey(uint32_t section, std::string_view name, uint32_t hash) const;
  void AddSection(Span name, uint32_t hash);
  void AddKey(uint32_t section, uint32_t hash, Span name, Span value, bool has_value);

  std::string raw_;
  std::string decoded_;  // the UTF-8 text of a UTF-16 file; empty otherwise
  bool uses_decoded_ = false;
  uint32_t text_start_ = 0;  // offset of the text in raw_ (after a UTF-8 mark)

  std::vector<SectionRecord> sections_;  // first occurrence of each name only
  std::vector<KeyRecord> keys_;  // first occurrence per section only
  // Open-addressing hash tables of record index + 1 (0 = free slot).
  std::vector<uint32_t> section_slots_;
  std::vector<uint32_t> key_slots_;
};

}  // namespace lw

#endif  // LW_PLATFORM_POSIX_INI_FILE_H_
