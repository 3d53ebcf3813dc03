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
  int Apply(std::string& text) const;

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
    // One past the last of the entries from this one on whose names begin
    // with the same lead byte and second byte (the table keeps them
    // together): all are ruled out when that second byte is not in the text.
    size_t run_end = 0;
  };

  static Token Prepare(const std::string& name, const std::string& value, const UpperMap& upper);
  // The position of the first occurrence of `t` at or after `from`, or npos.
  size_t Find(const std::string& text, size_t from, const Token& t) const;
  // One replace-all into `out`; false (and `out` untouched) when `text` holds
  // no occurrence.
  bool ReplaceInto(const std::string& text, const Token& t, std::string& out) const;

  // A quick test that lets most entries skip the text without scanning it:
  // nearly every name starts with the same byte (the "#" of a token), so one
  // pass over the text notes which bytes follow that lead byte, and which
  // pairs of bytes (as a small hash), and an entry whose second byte, or
  // second and third bytes, are not among them cannot occur. The note is
  // taken again whenever a replacement changed the text.
  using ByteSet = std::array<uint64_t, 4>;
  struct Followers {
    ByteSet second{};  // the bytes after a lead byte
    ByteSet pair{};    // PairSlot of the two bytes after a lead byte
    bool operator==(const Followers&) const = default;
  };
  static uint8_t PairSlot(uint8_t second, uint8_t third) {
    return static_cast<uint8_t>(second * 67u + third);
  }
  void NoteFollowers(const std::string& text, Followers& followers) const;
  // Whether `t` starts with the lead byte and a second byte no lead byte of
  // the text is followed by.
  bool SecondAbsent(const Token& t, const Followers& followers) const;
  bool MayOccur(const Token& t, const Followers& followers) const;

  std::vector<Token> tokens_;
  UpperMap upper_{};
  uint8_t lead_ = '#';  // the folded first byte most names share
  int lead_byte_ = -1;  // the one byte that folds to lead_, or -1 when several do
  // How many entries MayOccur cannot rule out by the note (names not
  // starting with the lead byte, or of one byte).
  size_t unconditional_ = 0;

  friend std::string ReplaceAllIgnoringCase(const std::string&, const std::string&,
                                            const std::string&, const UpperMap&);
};

}  // namespace lw

#endif  // LW_TOKENS_TOKEN_EXPAND_H_
