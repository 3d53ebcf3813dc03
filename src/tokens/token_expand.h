#ifndef LW_TOKENS_TOKEN_EXPAND_H_
#define LW_TOKENS_TOKEN_EXPAND_H_

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace lw {

class TokenTable;

// A 256-entry upper-case map: entry b is the upper-case form of byte b.
using UpperMap = std::array<uint8_t, 256>;

// Every occurrence of `name` in `text`, matched byte by byte through `upper`
// (two bytes match when their upper-case forms are equal), replaced by
// `value`. The scan runs from the left and resumes right after each
// occurrence in the original text, so occurrences never overlap and a value
// put in is not searched again. An empty name replaces nothing.
std::string ReplaceAllIgnoringCase(const std::string& text, const std::string& name,
                                   const std::string& value, const UpperMap& upper);

// The token part of an expansion: the table's entries, split once into name
// and value, applied one replace-all per entry in table order. Loading takes
// a snapshot; load again after the table changes.
//
// Names of tokens whose provider has not run yet can be loaded beside the
// entries, each at the place its entry will take in the table. Such a name
// replaces nothing: when it occurs in the text at its turn, the pass stops
// and tells which provider it belongs to, since only then could its entry
// have changed the text. When none occurs at its turn, the pass gives
// exactly what the table with every provider's entries would give.
class TokenReplacer {
 public:
  // A token name whose provider (`provider`, as the caller numbers them) has
  // not run yet.
  struct PendingName {
    std::string_view name;
    int provider;
  };

  // Splits every entry of `table` (name before the first "=", value after
  // it), each first through `text` when given (the entry in the text the
  // expansion works in), and prepares each name's search through `upper`;
  // the `pending` names go in among them where entries of those names will
  // sort, before any entry of the same name (the order within one name is
  // the values').
  void Load(const TokenTable& table, const UpperMap& upper, const std::vector<PendingName>& pending = {},
            const std::function<std::string(const std::string&)>& text = {});

  // Applies every loaded entry to `text`, each to the text the earlier ones
  // left, and returns -1. When a pending name occurs in the text at its turn,
  // stops there and returns its provider, with `text` as it was given.
  // Works in buffers the replacer keeps from call to call, so one replacer
  // serves one caller at a time.
  int Apply(std::string& text);

  int Count() const { return static_cast<int>(tokens_.size()); }

 private:
  struct Token {
    std::string name;
    std::string folded_name;  // the name through the map, for comparing
    std::string value;
    // The bytes that match the name's first byte: usually one ("#") or two
    // (a letter's two cases), found with memchr; `any_first` when more bytes
    // fold together and each byte must be tested.
    uint8_t first[2] = {0, 0};
    bool two_firsts = false;
    bool any_first = false;
    int provider = -1;  // a pending name's provider; -1 for an entry
  };

  // For each folded byte: how many bytes fold to it, and the first two.
  struct FoldSources {
    std::array<uint16_t, 256> count{};
    std::array<std::array<uint8_t, 2>, 256> bytes{};
  };
  static FoldSources SourcesOf(const UpperMap& upper);
  static Token Prepare(const std::string& name, const std::string& value, const UpperMap& upper,
                       const FoldSources& sources);
  // The position of the first occurrence of `t` at or after `from`, or npos.
  size_t Find(const std::string& text, size_t from, const Token& t) const;
  // One replace-all into `out`, `hit` being the first occurrence of `t`.
  void ReplaceInto(const std::string& text, size_t hit, const Token& t, std::string& out) const;
  // The same replace-all in `text` itself.
  void ReplaceAt(std::string& text, size_t hit, const Token& t);

  // The lowest index at or above `from` of an entry or pending name that
  // occurs in `text`, with its first occurrence in `at`; npos when none does.
  //
  // Nearly every name starts with the same byte (the "#" of a token), and a
  // name of three bytes or more can only occur where the text holds that
  // lead byte followed by the name's second and third bytes. So the names
  // are filed under those two bytes (`keyed_`), and one pass over the
  // text's lead bytes compares only the names filed under what follows each
  // of them: a text without the lead byte costs one memchr. The few other
  // names (`unkeyed_`) are searched for in the whole text.
  size_t NextOccurring(const std::string& text, size_t from, size_t& at) const;

  std::vector<Token> tokens_;
  UpperMap upper_{};
  uint8_t lead_ = '#';  // the folded first byte most names share
  int lead_byte_ = -1;  // the one byte that folds to lead_, or -1 when several do

  struct Keyed {
    uint8_t third;   // the name's folded third byte
    uint32_t index;  // into tokens_
  };
  // The names of three bytes or more that start with the lead byte, ordered
  // by their folded second byte, then third byte, then index;
  // keyed_[keyed_start_[b], keyed_start_[b + 1]) are those whose second
  // byte is b.
  std::vector<Keyed> keyed_;
  std::array<uint32_t, 257> keyed_start_{};
  std::vector<uint32_t> unkeyed_;  // the other names' indexes, ascending
  size_t last_pending_ = 0;  // the index of the last pending name, or npos

  // Apply's working texts, kept so that their room is reused.
  std::string scratch_;
  std::string original_;

  friend std::string ReplaceAllIgnoringCase(const std::string&, const std::string&,
                                            const std::string&, const UpperMap&);
};

}  // namespace lw

#endif  // LW_TOKENS_TOKEN_EXPAND_H_
