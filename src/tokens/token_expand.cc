#include "tokens/token_expand.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "tokens/token_table.h"

namespace lw {

TokenReplacer::FoldSources TokenReplacer::SourcesOf(const UpperMap& upper) {
  FoldSources sources;
  for (int b = 0; b < 256; ++b) {
    const uint8_t target = upper[static_cast<size_t>(b)];
    if (sources.count[target] < 2) sources.bytes[target][sources.count[target]] = static_cast<uint8_t>(b);
    ++sources.count[target];
  }
  return sources;
}

TokenReplacer::Token TokenReplacer::Prepare(const std::string& name, const std::string& value,
                                            const UpperMap& upper, const FoldSources& sources) {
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
  t.first[0] = sources.bytes[target][0];
  t.first[1] = sources.bytes[target][1];
  t.two_firsts = sources.count[target] == 2;
  t.any_first = sources.count[target] > 2;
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

void TokenReplacer::ReplaceInto(const std::string& text, size_t hit, const Token& t,
                                std::string& out) const {
  out.clear();
  out.reserve(text.size() + (t.value.size() > t.name.size() ? 2 * (t.value.size() - t.name.size()) : 0));
  const char* s = text.data();
  size_t copied = 0;
  while (hit != std::string::npos) {
    out.append(s + copied, hit - copied);
    out.append(t.value);
    copied = hit + t.name.size();
    hit = Find(text, copied, t);
  }
  out.append(s + copied, text.size() - copied);
}

void TokenReplacer::Load(const TokenTable& table, const UpperMap& upper,
                         const std::vector<PendingName>& pending,
                         const std::function<std::string(const std::string&)>& text) {
  upper_ = upper;
  const FoldSources sources = SourcesOf(upper);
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
      Token t = Prepare(key.substr(0, key.size() - 1), std::string(), upper, sources);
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
    add(Prepare(entry.substr(0, eq), entry.substr(eq + 1), upper, sources));
  }
  add_pending_before(nullptr);
  for (int b = 0; b < 256; ++b) {
    if (lead_count[b] > lead_count[lead_]) lead_ = static_cast<uint8_t>(b);
  }
  lead_byte_ = sources.count[lead_] == 1 ? sources.bytes[lead_][0] : -1;
  last_pending_ = std::string::npos;
  for (size_t i = 0; i < tokens_.size(); ++i) {
    if (tokens_[i].provider >= 0) last_pending_ = i;
  }

  // File the names under their second and third bytes (a counting sort by
  // the second byte; then third byte and index within it).
  keyed_.clear();
  unkeyed_.clear();
  keyed_start_.fill(0);
  for (const Token& t : tokens_) {
    if (t.folded_name.size() >= 3 && static_cast<uint8_t>(t.folded_name[0]) == lead_) {
      ++keyed_start_[static_cast<uint8_t>(t.folded_name[1]) + 1];
    }
  }
  for (size_t b = 1; b < keyed_start_.size(); ++b) keyed_start_[b] += keyed_start_[b - 1];
  keyed_.resize(keyed_start_[256]);
  std::array<uint32_t, 256> filled{};
  for (size_t i = 0; i < tokens_.size(); ++i) {
    const std::string& f = tokens_[i].folded_name;
    if (f.size() >= 3 && static_cast<uint8_t>(f[0]) == lead_) {
      const uint8_t second = static_cast<uint8_t>(f[1]);
      keyed_[keyed_start_[second] + filled[second]++] = {static_cast<uint8_t>(f[2]),
                                                         static_cast<uint32_t>(i)};
    } else {
      unkeyed_.push_back(static_cast<uint32_t>(i));
    }
  }
  // Filled in index order, so a stable sort by the third byte keeps the
  // indexes of one key ascending.
  for (size_t b = 0; b < 256; ++b) {
    std::stable_sort(keyed_.begin() + keyed_start_[b], keyed_.begin() + keyed_start_[b + 1],
                     [](const Keyed& x, const Keyed& y) { return x.third < y.third; });
  }
}

size_t TokenReplacer::NextOccurring(const std::string& text, size_t from, size_t& at) const {
  size_t best = std::string::npos;
  const size_t size = text.size();
  const char* s = text.data();
  // A keyed name needs its lead byte and two more: the last place one may
  // start is three bytes before the end.
  for (size_t p = 0; size >= 3 && p <= size - 3; ++p) {
    if (lead_byte_ >= 0) {
      const void* hit = std::memchr(s + p, lead_byte_, size - 2 - p);
      if (hit == nullptr) break;
      p = static_cast<size_t>(static_cast<const char*>(hit) - s);
    } else if (upper_[static_cast<uint8_t>(s[p])] != lead_) {
      continue;
    }
    const uint8_t second = upper_[static_cast<uint8_t>(s[p + 1])];
    const uint8_t third = upper_[static_cast<uint8_t>(s[p + 2])];
    for (uint32_t k = keyed_start_[second]; k < keyed_start_[second + 1]; ++k) {
      const Keyed& e = keyed_[k];
      if (e.third < third || e.index < from) continue;
      if (e.third > third || e.index >= best) break;  // the rest come later in the table
      const std::string& folded = tokens_[e.index].folded_name;
      if (folded.size() > size - p) continue;
      size_t i = 3;
      while (i < folded.size() && upper_[static_cast<uint8_t>(s[p + i])] == static_cast<uint8_t>(folded[i])) {
        ++i;
      }
      if (i < folded.size()) continue;
      // The first name of this key that matches here is the lowest; a lower
      // one matching at a later lead byte takes its place.
      best = e.index;
      at = p;
      break;
    }
  }
  for (uint32_t i : unkeyed_) {
    if (i < from) continue;
    if (i >= best) break;
    const size_t hit = Find(text, 0, tokens_[i]);
    if (hit != std::string::npos) {
      best = i;
      at = hit;
      break;
    }
  }
  return best;
}

void TokenReplacer::ReplaceAt(std::string& text, size_t hit, const Token& t) {
  const size_t next = Find(text, hit + t.name.size(), t);
  if (next == std::string::npos) {
    // The usual case, one occurrence: replaced in place, in the text's own
    // room when the value fits.
    text.replace(hit, t.name.size(), t.value);
    return;
  }
  ReplaceInto(text, hit, t, scratch_);
  text.assign(scratch_);
}

int TokenReplacer::Apply(std::string& text) {
  // Most fields hold no token at all: when every name is keyed and the text
  // has no lead byte, one memchr settles it.
  if (unkeyed_.empty() && lead_byte_ >= 0 &&
      std::memchr(text.data(), lead_byte_, text.size()) == nullptr) {
    return -1;
  }
  // Only the names that occur do anything: the scan jumps from one to the
  // next in table order and looks again after each replacement, since the
  // new text decides which later names occur.
  bool saved = false;  // original_ holds the text as given
  size_t at = 0;
  for (size_t i = NextOccurring(text, 0, at); i != std::string::npos;
       i = NextOccurring(text, i + 1, at)) {
    const Token& t = tokens_[i];
    if (t.provider >= 0) {
      // Any replacement before this one saved the text: this name comes
      // before the last pending one.
      if (saved) text.assign(original_);
      return t.provider;
    }
    // A pending name further on may still stop the pass, which must then
    // leave the text as it was given.
    if (!saved && last_pending_ != std::string::npos && i < last_pending_) {
      original_.assign(text);
      saved = true;
    }
    ReplaceAt(text, at, t);
  }
  return -1;
}

std::string ReplaceAllIgnoringCase(const std::string& text, const std::string& name,
                                   const std::string& value, const UpperMap& upper) {
  TokenReplacer replacer;
  replacer.upper_ = upper;
  const TokenReplacer::Token t =
      TokenReplacer::Prepare(name, value, upper, TokenReplacer::SourcesOf(upper));
  if (t.name.empty()) return text;
  const size_t hit = replacer.Find(text, 0, t);
  if (hit == std::string::npos) return text;
  std::string out;
  replacer.ReplaceInto(text, hit, t, out);
  return out;
}

}  // namespace lw
