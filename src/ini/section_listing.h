#ifndef LW_INI_SECTION_LISTING_H_
#define LW_INI_SECTION_LISTING_H_

// The lookups of one INI section answered from the list of its lines, as the
// Windows profile gives it in one call (GetPrivateProfileSection), or as the
// project's own INI reader splits the section where that is the same list
// (platform/win32/profile_win32.cc says where), instead of one profile call
// per key. The lookup calls of the system find the section again each time,
// and under Wine they read and parse the whole file again whenever the link
// object's own lookups (the desktop.ini of each folder on a link's target
// path) have pushed it out of their cache: a reader asking the system per
// key, or even per section, pays for the whole file per section.
//
// Only the last step of a lookup is done here, on the listed lines, and only
// where that step is known exactly whatever the system. A
// line of the listing is "name=value", or "name" for a line without "="
// (which the listing keeps and the lookup never answers); the name is the
// text before the first "=" (so it holds none), name and value without the
// blanks around them, the value with its quotes. A lookup then
//   - takes the first line whose name matches the key without regard to
//     letter case,
//   - answers its value with one pair of matching enclosing quotes (" or ')
//     dropped, and nothing for a line without "=" or when no line matches.
// What is left to the system (the answer is then kAskSystem, and the caller
// makes the one lookup call for that key):
//   - a key that is empty, begins with ";" (a comment line, which the
//     listing leaves out and the lookup may still find), holds a zero
//     character, or begins or ends with a character the system might strip
//     as a blank (anything but printable ASCII);
//   - a key beyond ASCII, and a line beyond ASCII before the match that is
//     at least as long as the key: how letters beyond ASCII compare is the
//     system's own (Windows folds their case, Wine 8 does not; some of them,
//     such as the Kelvin sign, fold to an ASCII letter);
//   - a value longer than ini::kMaxValue: the system's cut of it (Wine
//     cuts before dropping the closing quote) is left to the system;
//   - the key names of a section that has a key with an empty name.
// ASCII letters fold alike in every case mapping, so everything answered
// here is what the one lookup call would answer.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ini/ini_limits.h"

namespace lw {

// `Char` is char (the ANSI calls) or the system's UTF-16 unit (the Unicode
// calls): each line's name and value are in the listing's own text.
template <typename Char>
class SectionListing {
 public:
  using Text = std::basic_string<Char>;
  using View = std::basic_string_view<Char>;

  enum class Kind {
    kValue,      // the key's line: `value` is the lookup's answer
    kNone,       // no line of that name, or one without "=": an empty answer
    kAskSystem,  // see above: only the system's own lookup can answer
  };
  struct Answer {
    Kind kind;
    View value;  // into the listing; valid while it lives
  };

  // The lines of the listing, in file order (the items of the call's
  // answer between its zero characters).
  explicit SectionListing(std::vector<Text> lines) : lines_(std::move(lines)) {
    // The entries view the strings of lines_, which stay where they are
    // (moving the vector, or this object, moves none of them).
    entries_.reserve(lines_.size());
    for (const Text& line : lines_) {
      const View whole(line);
      const size_t eq = whole.find(Char('='));
      Entry e;
      e.name = eq == View::npos ? whole : whole.substr(0, eq);
      if (eq != View::npos) {
        e.value = whole.substr(eq + 1);
        e.has_value = true;
      }
      e.ascii = IsAscii(e.name);
      entries_.push_back(e);
    }
  }

  // The lookup of `key` (the run's 8-bit text), as above.
  Answer Find(std::string_view key) const {
    if (!PlainKey(key)) return {Kind::kAskSystem, View()};
    for (const Entry& e : entries_) {
      if (!e.ascii) {
        if (e.name.size() >= key.size()) return {Kind::kAskSystem, View()};
        continue;
      }
      if (!SameAsciiNoCase(e.name, key)) continue;
      if (!e.has_value) return {Kind::kNone, View()};
      if (e.value.size() > ini::kMaxValue) return {Kind::kAskSystem, View()};
      return {Kind::kValue, Unquoted(e.value)};
    }
    return {Kind::kNone, View()};
  }

  // The names of the lines with "=", in file order, as the key enumeration
  // lists them (it leaves out lines without "=" and comment lines); nullopt
  // when one of them is empty, which the enumeration handles its own way
  // (Wine's lists nothing at all when the first name is empty).
  std::optional<std::vector<View>> KeyNames() const {
    std::vector<View> names;
    names.reserve(entries_.size());
    for (const Entry& e : entries_) {
      if (!e.has_value) continue;
      if (e.name.empty()) return std::nullopt;
      if (e.name[0] != Char(';')) names.push_back(e.name);
    }
    return names;
  }

  // True when nothing was listed: a missing section, or one that holds
  // nothing but blank and comment lines.
  bool empty() const { return entries_.empty(); }

  SectionListing(const SectionListing&) = delete;
  SectionListing& operator=(const SectionListing&) = delete;
  SectionListing(SectionListing&&) = default;
  SectionListing& operator=(SectionListing&&) = default;

 private:
  struct Entry {
    View name;
    View value;
    bool has_value = false;
    bool ascii = false;
  };

  template <typename C>
  static bool IsAscii(std::basic_string_view<C> s) {
    for (C c : s) {
      if (static_cast<unsigned long>(c) >= 0x80) return false;
    }
    return true;
  }

  // A key this listing can answer for: non-empty ASCII without a zero
  // character, printable at both ends (so the system strips nothing from
  // it), not a comment's name.
  static bool PlainKey(std::string_view key) {
    if (key.empty() || key[0] == ';') return false;
    auto printable = [](char c) { return c > ' ' && c < 0x7f; };
    if (!printable(key.front()) || !printable(key.back())) return false;
    for (char c : key) {
      if (c == '\0' || static_cast<unsigned char>(c) >= 0x80) return false;
    }
    return true;
  }

  static bool SameAsciiNoCase(View name, std::string_view key) {
    if (name.size() != key.size()) return false;
    for (size_t i = 0; i < key.size(); ++i) {
      unsigned long a = static_cast<unsigned long>(name[i]);
      unsigned long b = static_cast<unsigned char>(key[i]);
      if (a >= 'A' && a <= 'Z') a += 'a' - 'A';
      if (b >= 'A' && b <= 'Z') b += 'a' - 'A';
      if (a != b) return false;
    }
    return true;
  }

  static View Unquoted(View v) {
    if (v.size() >= 2 && (v[0] == Char('"') || v[0] == Char('\'')) && v.back() == v[0]) {
      return v.substr(1, v.size() - 2);
    }
    return v;
  }

  std::vector<Text> lines_;
  std::vector<Entry> entries_;  // views into lines_
};

}  // namespace lw

#endif  // LW_INI_SECTION_LISTING_H_
