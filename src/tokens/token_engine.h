#ifndef LW_TOKENS_TOKEN_ENGINE_H_
#define LW_TOKENS_TOKEN_ENGINE_H_

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tokens/providers.h"
#include "tokens/random.h"
#include "tokens/token_expand.h"

namespace lw {

class TokenTable;

// The token engine of one run: its table, the providers that fill it, the
// options, and what expansion derives from the table. Built with the platform
// services it uses and its options as values; nothing of it is process-wide.
//
// Stopped when made; Start builds the table, and expansion, the table and the
// listing are allowed until Stop. Destroying a running engine releases the
// table but leaves COM as it is: ending the apartment is Stop's step alone.
//
// A provider is gathered (run, adding its entries to the table) when it is
// first needed, at most once per start: a job pays only for the facts its
// fields use. Expansion gives exactly what it would give with every
// provider's entries in the table: a provider is gathered as soon as one of
// its names occurs in the text at that name's turn, which is the only way
// its entry could change the text.
class TokenEngine {
 public:
  // `providers`: the groups the engine gathers, in their order; the standard
  // ones unless a test puts others in their place.
  explicit TokenEngine(const TokenServices& services, const TokenOptions& options = TokenOptions{},
                       std::vector<TokenProvider> providers = StandardTokenProviders());
  ~TokenEngine();
  TokenEngine(const TokenEngine&) = delete;
  TokenEngine& operator=(const TokenEngine&) = delete;

  // Starts COM (its result is of no interest), seeds the random generator
  // from the clock, builds the upper-case map and a fresh table with the
  // providers that have no names (date and time), each one whose option is
  // on; the others wait until they are needed. A provider's error passes out
  // of the call that gathers it (here, the engine then counts as running
  // with the entries added so far). LW_TOKEN_TIMING=1 in the services'
  // environment reports each provider's time, measured on their clock, on
  // their console's standard error when it runs.
  void Start();

  // Ends COM, empties and releases the table.
  void Stop();

  // True between Start and Stop.
  bool Running() const { return table_ != nullptr; }

  // The entries gathered so far (std::logic_error when the engine is not
  // running). GatherAll first for the whole table; Value for one token.
  TokenTable& Table();

  // Gathers every provider not gathered yet, in their order.
  void GatherAll();

  // The value of the token `name` (letter case ignored) in the run's text,
  // its provider gathered first when it was not yet; nullopt when there is no
  // such entry.
  std::optional<std::string> Value(const std::string& name);

  // Every token name the engine can have, in table order: the table's names
  // and those of the providers not gathered yet. Gathers nothing.
  std::vector<std::string> Names() const;

  const TokenOptions& Options() const { return options_; }
  const TokenServices& Services() const { return services_; }

  // The text with its %NAME% environment references expanded once, then
  // every table entry's name replaced by its value (case ignored), entry by
  // entry in table order; the clock tokens are refreshed first when
  // refresh_date is on. Needs a running engine (std::logic_error otherwise).
  std::string ExpandTokens(const std::string& text);
  // The same, in place.
  void ExpandTokensInPlace(std::string& text);

 private:
  void Gather(size_t index);

  TokenServices services_;
  TokenOptions options_;
  std::vector<TokenProvider> providers_;
  RandomGenerator random_;

  std::unique_ptr<TokenTable> table_;
  UpperMap upper_{};
  bool timed_ = false;  // LW_TOKEN_TIMING=1
  // Per provider: on, and not gathered since the start.
  std::vector<bool> pending_;
  uint64_t gathered_ = 0;  // how many gatherings the engine has made
  // The table's entries split for expansion, with the pending providers'
  // names among them, kept while the table's revision and the gatherings
  // stay the ones they were loaded from.
  TokenReplacer replacer_;
  uint64_t loaded_revision_ = 0;
  uint64_t loaded_gathered_ = 0;
  bool loaded_ = false;
};

// Prints the running engine's table and the environment on its console,
// every line checked (EInOutError when one fails). An error while reading the
// environment is printed as one line and ends the listing. (token_listing.cc)
void ListTokens(TokenEngine& engine);

}  // namespace lw

#endif  // LW_TOKENS_TOKEN_ENGINE_H_
