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
// their other case; every other byte must be equal. (Each of these letters is
// as long in UTF-8 as its other case, so matching names are equally long.)
bool IniNamesMatch(std::string_view a, std::string_view b);

class IniSection;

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

  // The names of the reachable sections (the first of each name), in file
  // order, as written.
  std::vector<std::string> SectionNames() const;

  // The names of the keys of `section` that hold a value (a "=" on their
  // line), the first of each name, in file order, as written. Empty when the
  // section is missing.
  std::vector<std::string> KeyNames(std::string_view section) const;

  // The index of the reachable section named `section` (blanks around it
  // ignored, as Lookup does), or -1 when there is none.
  int64_t SectionIndex(std::string_view section) const;

  // The bytes this parse was made from.
  const std::string& raw() const { return raw_; }

  // How many reachable sections there are, and how many reachable keys they
  // hold (the first of each name in each; counted anew at each call).
  size_t section_count() const { return sections_.size(); }
  size_t key_count() const;

 private:
  // A piece of text_, by offset, so that moving the strings keeps it valid.
  struct Span {
    uint32_t off = 0;
    uint32_t len = 0;
  };
  // A section's lines are the text [body_begin, body_end): from the end of
  // its header line to the start of the next header, or to the end of the
  // text. Its keys are read from them when the section is asked for.
  struct SectionRecord {
    Span name;
    uint32_t hash;  // of the name; kept so that probes and growth skip rehashing
    uint32_t body_begin;
    uint32_t body_end;
  };
  // What a key line holds.
  struct KeyLine {
    std::string_view name;
    std::string_view value;
    uint32_t sig = 0;  // NameSig(name): equal for names that match
    bool has_value = false;
  };
  friend class IniSection;

  std::string_view View(Span s) const { return text_view().substr(s.off, s.len); }
  std::string_view text_view() const;
  void Parse();
  // Index of the section record, or -1.
  int64_t FindSection(std::string_view name, uint32_t hash) const;
  void AddSection(Span name, uint32_t hash, uint32_t body_begin);
  // Calls `visit(const KeyLine&)` for each key line of the section body
  // text[begin, end), in file order, until it returns true.
  template <typename Visit>
  static void ForEachKeyLine(std::string_view text, size_t begin, size_t end, Visit visit);
  // The text a lookup returns for a key line's value.
  static std::string LookupValue(std::string_view value);

  std::string raw_;
  std::string decoded_;  // the UTF-8 text of a UTF-16 file; empty otherwise
  bool uses_decoded_ = false;
  uint32_t text_start_ = 0;  // offset of the text in raw_ (after a UTF-8 mark)

  // First occurrence of each name only. Nothing is kept per key: the index of
  // a big job file is 20 bytes a section, and a section's lines are split
  // when it is read, which a job does a fixed number of times per section,
  // so its reading stays linear in its size.
  std::vector<SectionRecord> sections_;
  // Open-addressing hash table of section record index + 1 (0 = free slot).
  std::vector<uint32_t> section_slots_;
};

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

  std::vector<IniFile::KeyLine> keys_;  // first of each name, in file order
};

}  // namespace lw

#endif  // LW_PLATFORM_POSIX_INI_FILE_H_
