#ifndef LW_TOKENS_TOKEN_ENGINE_H_
#define LW_TOKENS_TOKEN_ENGINE_H_

#include <cstdint>
#include <memory>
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
class TokenEngine {
 public:
  // `providers`: the groups a start runs, in order; the standard six unless
  // a test puts others in their place.
  explicit TokenEngine(const TokenServices& services, const tParms& options = tParms{},
                       std::vector<TokenProvider> providers = StandardTokenProviders());
  ~TokenEngine();
  TokenEngine(const TokenEngine&) = delete;
  TokenEngine& operator=(const TokenEngine&) = delete;

  // Starts COM (its result is of no interest), seeds the random generator
  // from the clock, builds the upper-case map and a fresh table through the
  // providers in their order, each one whose option is on. A provider's error
  // passes out (the engine then counts as running, with the entries added so
  // far). LW_TOKEN_TIMING=1 in the environment reports each provider's time
  // on standard error.
  void Start();

  // Ends COM, empties and releases the table.
  void Stop();

  // True between Start and Stop.
  bool Running() const { return table_ != nullptr; }

  // The table (std::logic_error when the engine is not running).
  TokenTable& Table();

  const tParms& Options() const { return options_; }
  const TokenServices& Services() const { return services_; }

  // The text with its %NAME% environment references expanded once, then
  // every table entry's name replaced by its value (case ignored), entry by
  // entry in table order; the clock tokens are refreshed first when
  // RefreshDate is on. Needs a running engine (std::logic_error otherwise).
  std::string ExpandTokens(const std::string& text);
  // The same, in place.
  void ExpandTokensInPlace(std::string& text);

 private:
  TokenServices services_;
  tParms options_;
  std::vector<TokenProvider> providers_;
  RandomGenerator random_;

  std::unique_ptr<TokenTable> table_;
  UpperMap upper_{};
  // The table's entries split for expansion, kept while the table's revision
  // stays the one they were loaded from.
  TokenReplacer replacer_;
  uint64_t loaded_revision_ = 0;
  bool loaded_ = false;
};

// Prints the running engine's table and the environment on its console,
// every line checked (EInOutError when one fails). An error while reading the
// environment is printed as one line and ends the listing. (token_listing.cc)
void ListTokens(TokenEngine& engine);

}  // namespace lw

#endif  // LW_TOKENS_TOKEN_ENGINE_H_
