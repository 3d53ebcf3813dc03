#include "tokens/token_expand.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "tokens/token_table.h"

namespace lw {

TokenReplacer::Token TokenReplacer::Prepare(const std::string& name, const std::string& value,
                                            const UpperMap& upper) {
  Token t;
  t.name = name;
  t.value = value;
  t.folded_name.resize(name.size());
  for (size_t i = 0; i < name.size(); ++i) {
    t.folded_name[i] = static_cast<char>(upper[static_cast<uint8_t>(name[i])]);
  }
  if (name.empty()) return t;
  // Which bytes fold to the same form as the name's first byte.
  const uint8_t target = static_cast<uint8_t>(t.folded_name[0]);
  int found = 0;
  for (int b = 0; b < 256; ++b) {
    if (upper[b] != target) continue;
    if (found < 2) t.first[found] = static_cast<uint8_t>(b);
    ++found;
  }
  t.two_firsts = found == 2;
  t.any_first = found > 2;
  return t;
}

size_t TokenReplacer::Find(const std::string& text, size_t from, const Token& t) const {
  const size_t n = t.name.size();
  const size_t size = text.size();
  if (n == 0 || from > size || size - from < n) return std::string::npos;
  const char* s = text.data();
  const uint8_t* folded = reinterpret_cast<const uint8_t*>(t.folded_name.data());
  const size_t last_start = size - n;  // an occurrence starts at or before this

  // The next position (at or after the scan position) of each first byte,
  // kept between candidates so that each byte's memchr covers the text once.
  constexpr size_t kUnknown = std::string::npos - 1;
  size_t next[2] = {kUnknown, t.two_firsts ? kUnknown : std::string::npos};
  size_t pos = from;
  while (pos <= last_start) {
    size_t cand = std::string::npos;
    if (t.any_first) {
      for (size_t p = pos; p <= last_start; ++p) {
        if (upper_[static_cast<uint8_t>(s[p])] == folded[0]) {
          cand = p;
          break;
        }
      }
    } else {
      for (int k = 0; k < 2; ++k) {
        if (next[k] == std::string::npos) continue;  // no more of this byte
        if (next[k] == kUnknown || next[k] < pos) {
          const void* hit = std::memchr(s + pos, t.first[k], last_start - pos + 1);
          next[k] = hit == nullptr ? std::string::npos
                                   : static_cast<size_t>(static_cast<const char*>(hit) - s);
        }
        if (next[k] < cand) cand = next[k];
      }
    }
    if (cand == std::string::npos) return std::string::npos;
    size_t k = 1;
    while (k < n && upper_[static_cast<uint8_t>(s[cand + k])] == folded[k]) ++k;
    if (k == n) return cand;
    pos = cand + 1;
  }
  return std::string::npos;
}

bool TokenReplacer::ReplaceInto(const std::string& text, const Token& t, std::string& out) const {
  size_t hit = Find(text, 0, t);
  if (hit == std::string::npos) return false;
  out.clear();
  out.reserve(text.size() + (t.value.size() > t.name.size() ? 2 * (t.value.size() - t.name.size()) : 0));
  size_t copied = 0;
  while (hit != std::string::npos) {
    out.append(text, copied, hit - copied);
    out.append(t.value);
    copied = hit + t.name.size();
    hit = Find(text, copied, t);
  }
  out.append(text, copied, std::string::npos);
  return true;
}

void TokenReplacer::Load(const TokenTable& table, const UpperMap& upper,
                         const std::vector<PendingName>& pending,
                         const std::function<std::string(const std::string&)>& text) {
  upper_ = upper;
  tokens_.clear();
  tokens_.reserve(static_cast<size_t>(table.Count()) + pending.size());
  size_t lead_count[256] = {};
  auto add = [&](Token t) {
    ++lead_count[static_cast<uint8_t>(t.folded_name[0])];
    tokens_.push_back(std::move(t));
  };

  // A pending name sorts as the entry "NAME=" would: before every entry of
  // that name, and where any entry of it will sort among the other names.
  std::vector<std::pair<std::string, int>> keys;
  keys.reserve(pending.size());
  for (const PendingName& p : pending) {
    if (!p.name.empty()) keys.emplace_back(std::string(p.name) + "=", p.provider);
  }
  std::stable_sort(keys.begin(), keys.end(), [](const auto& a, const auto& b) {
    return CompareTokenEntries(a.first, b.first) < 0;
  });
  size_t next_key = 0;
  auto add_pending_before = [&](const std::string* entry) {
    for (; next_key < keys.size(); ++next_key) {
      const std::string& key = keys[next_key].first;
      if (entry != nullptr && CompareTokenEntries(key, *entry) > 0) return;
      Token t = Prepare(key.substr(0, key.size() - 1), std::string(), upper);
      t.provider = keys[next_key].second;
      add(std::move(t));
    }
  };

  for (int i = 0; i < table.Count(); ++i) {
    // The pending names take their places among the entries as the table
    // holds them; the entry itself goes in through `text`.
    add_pending_before(&table.Entry(i));
    const std::string entry = text ? text(table.Entry(i)) : table.Entry(i);
    const size_t eq = entry.find('=');
    // An entry without "=" has an empty name, which occurs nowhere.
    if (eq == std::string::npos || eq == 0) continue;
    add(Prepare(entry.substr(0, eq), entry.substr(eq + 1), upper));
  }
  add_pending_before(nullptr);
  for (int b = 0; b < 256; ++b) {
    if (lead_count[b] > lead_count[lead_]) lead_ = static_cast<uint8_t>(b);
  }
  lead_byte_ = -1;
  int folding_to_lead = 0;
  for (int b = 0; b < 256; ++b) {
    if (upper_[static_cast<size_t>(b)] != lead_) continue;
    ++folding_to_lead;
    lead_byte_ = b;
  }
  if (folding_to_lead != 1) lead_byte_ = -1;
  unconditional_ = 0;
  const Followers none{};
  for (const Token& t : tokens_) {
    if (MayOccur(t, none)) ++unconditional_;
  }
  auto led = [this](const Token& t) {
    return t.folded_name.size() >= 2 && static_cast<uint8_t>(t.folded_name[0]) == lead_;
  };
  for (size_t i = tokens_.size(); i-- > 0;) {
    Token& t = tokens_[i];
    const bool same_as_next = i + 1 < tokens_.size() && led(t) && led(tokens_[i + 1]) &&
                              t.folded_name[1] == tokens_[i + 1].folded_name[1];
    t.run_end = same_as_next ? tokens_[i + 1].run_end : i + 1;
  }
}

void TokenReplacer::NoteFollowers(const std::string& text, Followers& followers) const {
  followers = Followers{};
  const size_t size = text.size();
  for (size_t i = 0; i + 1 < size; ++i) {
    if (lead_byte_ >= 0) {
      // One byte folds to the lead byte: memchr finds the next one.
      const void* hit = std::memchr(text.data() + i, lead_byte_, size - 1 - i);
      if (hit == nullptr) break;
      i = static_cast<size_t>(static_cast<const char*>(hit) - text.data());
    } else if (upper_[static_cast<uint8_t>(text[i])] != lead_) {
      continue;
    }
    const uint8_t next = upper_[static_cast<uint8_t>(text[i + 1])];
    followers.second[next >> 6] |= uint64_t{1} << (next & 63);
    if (i + 2 < size) {
      const uint8_t slot = PairSlot(next, upper_[static_cast<uint8_t>(text[i + 2])]);
      followers.pair[slot >> 6] |= uint64_t{1} << (slot & 63);
    }
  }
}

bool TokenReplacer::SecondAbsent(const Token& t, const Followers& followers) const {
  if (t.folded_name.size() < 2 || static_cast<uint8_t>(t.folded_name[0]) != lead_) return false;
  const uint8_t second = static_cast<uint8_t>(t.folded_name[1]);
  return ((followers.second[second >> 6] >> (second & 63)) & 1) == 0;
}

bool TokenReplacer::MayOccur(const Token& t, const Followers& followers) const {
  if (t.folded_name.size() < 2 || static_cast<uint8_t>(t.folded_name[0]) != lead_) return true;
  if (SecondAbsent(t, followers)) return false;
  if (t.folded_name.size() < 3) return true;
  const uint8_t second = static_cast<uint8_t>(t.folded_name[1]);
  const uint8_t slot = PairSlot(second, static_cast<uint8_t>(t.folded_name[2]));
  return (followers.pair[slot >> 6] >> (slot & 63)) & 1;
}

int TokenReplacer::Apply(std::string& text) const {
  std::string scratch;
  std::string original;  // the text as given, once a replacement changed it
  bool changed = false;
  Followers followers;
  NoteFollowers(text, followers);
  // Most fields hold no token at all: when the text has no lead byte and
  // every name starts with one, no entry can occur and none is looked at.
  if (unconditional_ == 0 && followers == Followers{}) return -1;
  for (size_t i = 0; i < tokens_.size(); ++i) {
    const Token& t = tokens_[i];
    if (SecondAbsent(t, followers)) {
      i = t.run_end - 1;  // none of the names sharing this second byte
      continue;
    }
    if (!MayOccur(t, followers)) continue;
    if (t.provider >= 0) {
      if (Find(text, 0, t) == std::string::npos) continue;
      if (changed) text.swap(original);
      return t.provider;
    }
    if (!ReplaceInto(text, t, scratch)) continue;
    if (!changed) {
      original.swap(text);  // keeps the given text without copying it
      changed = true;
    }
    text.swap(scratch);
    NoteFollowers(text, followers);
  }
  return -1;
}

std::string ReplaceAllIgnoringCase(const std::string& text, const std::string& name,
                                   const std::string& value, const UpperMap& upper) {
  TokenReplacer replacer;
  replacer.upper_ = upper;
  const TokenReplacer::Token t = TokenReplacer::Prepare(name, value, upper);
  std::string out;
  if (t.name.empty() || !replacer.ReplaceInto(text, t, out)) return text;
  return out;
}

}  // namespace lw
