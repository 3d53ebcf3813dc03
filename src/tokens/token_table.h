#ifndef LW_TOKENS_TOKEN_TABLE_H_
#define LW_TOKENS_TOKEN_TABLE_H_

#include <cstdint>
#include <string>
#include <vector>

namespace lw {

// The sorted list of NAME=VALUE entries (names with both "#" signs).
// Order: ascending by the whole entry, case-insensitively; an entry equal
// (ignoring case) to one already present is not added again.
class TokenTable {
 public:
  int Count() const;
  const std::string& Entry(int index) const;
  // The text before the first "=" (empty when there is none).
  std::string NameAt(int index) const;
  // The text after the first "=" (the whole entry when there is none).
  std::string ValueAt(int index) const;

  // Sorted insert (at the end while the order is suspended); duplicates ignored.
  void Add(const std::string& entry);
  // Convenience: Add(name + "=" + value).
  void Add(const std::string& name, const std::string& value) { Add(name + "=" + value); }
  void Clear();

  void SuspendOrder();
  void ResumeOrder();  // sorts the whole table again

  // The index of the first entry named `name` (letter case ignored), or -1.
  int IndexOf(const std::string& name) const;

  // Sets the value of the first entry named `name` (case-insensitively);
  // adds NAME=VALUE when there is none; an empty value removes the entry.
  void SetValue(const std::string& name, const std::string& value);

  // A number that changes whenever the entries may have changed, so that a
  // reader can keep work derived from them (the expansion's split entries)
  // until it does.
  uint64_t Revision() const { return revision_; }

 private:
  std::vector<std::string> entries_;
  bool suspended_ = false;
  uint64_t revision_ = 0;
};

// The table's order: <0, 0, >0 as entry `a` sorts before, equal to, or after
// `b` (bytes compared with the ASCII letters' case ignored).
int CompareTokenEntries(const std::string& a, const std::string& b);

// The value part of a NAME=VALUE entry: everything after the first "=", or
// the whole entry when it has none.
std::string TokenValueAt(const std::vector<std::string>& list, int index);

}  // namespace lw

#endif  // LW_TOKENS_TOKEN_TABLE_H_
