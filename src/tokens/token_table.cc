#include "tokens/token_table.h"

#include <algorithm>
#include <cstddef>

namespace lw {

namespace {

// Upper-case form of an ASCII letter; every other byte is itself. The names
// the providers produce are ASCII letters, digits and "#", and for those this
// orders exactly as the user's locale does with case ignored.
inline unsigned char FoldByte(unsigned char c) {
  return (c >= 'a' && c <= 'z') ? static_cast<unsigned char>(c - ('a' - 'A')) : c;
}

}  // namespace

int CompareTokenEntries(const std::string& a, const std::string& b) {
  const size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; ++i) {
    const unsigned char x = FoldByte(static_cast<unsigned char>(a[i]));
    const unsigned char y = FoldByte(static_cast<unsigned char>(b[i]));
    if (x != y) return x < y ? -1 : 1;
  }
  if (a.size() == b.size()) return 0;
  return a.size() < b.size() ? -1 : 1;
}

namespace {

std::string NamePart(const std::string& entry) {
  const size_t eq = entry.find('=');
  return eq == std::string::npos ? std::string() : entry.substr(0, eq);
}

}  // namespace

int TokenTable::Count() const { return static_cast<int>(entries_.size()); }

const std::string& TokenTable::Entry(int index) const {
  return entries_.at(static_cast<size_t>(index));
}

std::string TokenTable::NameAt(int index) const { return NamePart(Entry(index)); }

std::string TokenTable::ValueAt(int index) const { return TokenValueAt(entries_, index); }

void TokenTable::Add(const std::string& entry) {
  ++revision_;
  if (suspended_) {
    entries_.push_back(entry);
    return;
  }
  // Bisection for the first entry not before `entry`.
  size_t lo = 0;
  size_t hi = entries_.size();
  while (lo < hi) {
    const size_t mid = lo + (hi - lo) / 2;
    const int c = CompareTokenEntries(entries_[mid], entry);
    if (c == 0) return;  // already present (case ignored): table unchanged
    if (c < 0) {
      lo = mid + 1;
    } else {
      hi = mid;
    }
  }
  entries_.insert(entries_.begin() + static_cast<std::ptrdiff_t>(lo), entry);
}

void TokenTable::Clear() {
  ++revision_;
  entries_.clear();
}

void TokenTable::SuspendOrder() { suspended_ = true; }

void TokenTable::ResumeOrder() {
  ++revision_;
  suspended_ = false;
  // Stable, so entries equal ignoring case keep the order they were added in.
  std::stable_sort(entries_.begin(), entries_.end(),
                   [](const std::string& a, const std::string& b) {
                     return CompareTokenEntries(a, b) < 0;
                   });
}

int TokenTable::IndexOf(const std::string& name) const {
  for (size_t i = 0; i < entries_.size(); ++i) {
    if (CompareTokenEntries(NamePart(entries_[i]), name) == 0) return static_cast<int>(i);
  }
  return -1;
}

void TokenTable::SetValue(const std::string& name, const std::string& value) {
  ++revision_;
  for (size_t i = 0; i < entries_.size(); ++i) {
    if (CompareTokenEntries(NamePart(entries_[i]), name) != 0) continue;
    if (value.empty()) {
      entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(i));
    } else {
      entries_[i] = name + "=" + value;
    }
    return;
  }
  if (!value.empty()) Add(name + "=" + value);
}

std::string TokenValueAt(const std::vector<std::string>& list, int index) {
  const std::string& entry = list.at(static_cast<size_t>(index));
  const size_t eq = entry.find('=');
  return eq == std::string::npos ? entry : entry.substr(eq + 1);
}

}  // namespace lw
