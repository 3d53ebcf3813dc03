#ifndef LW_TOKENS_TOKEN_ENGINE_H_
#define LW_TOKENS_TOKEN_ENGINE_H_

#include <string>

#include "tokens/providers.h"

namespace lw {

class TokenTable;

// The engine's options.
struct tParms {
  bool DateTimeTokens = false;
  bool RefreshTime = false;
  bool RefreshDate = false;
  bool FolderTokens = false;
  bool WmiTokens = false;
  std::string Marker;  // "VALID_PARMS" once set
};

// The process's options (all off, marker empty at start).
tParms& TokenOptions();

// Stores the five options and marks them as set ("VALID_PARMS"), so that the
// next start keeps them. The refresh options count from the next expansion.
void SetTokenOptions(bool date_time_tokens, bool refresh_date, bool refresh_time,
                     bool folder_tokens, bool wmi_tokens);

// Starts COM, applies the default options unless set, seeds the random
// generator from the clock, builds the 256-byte upper-case map and the table
// through the providers in their order. A provider's error passes out.
// LW_TOKEN_TIMING=1 in the environment reports each provider's time on
// standard error.
void StartTokenEngine();
// Ends COM, empties and releases the table.
void StopTokenEngine();

// The running engine's table (only between start and stop; throws
// std::logic_error when the engine is not running).
TokenTable& ActiveTokenTable();

// True between StartTokenEngine and StopTokenEngine.
bool TokenEngineRunning();

// The providers StartTokenEngine calls, by group. They are the real ones
// unless a test puts others in their place (to watch the order, or to make
// one fail); a null entry is skipped.
using TokenProvider = void (*)(TokenTable&);
struct TokenProviderSet {
  TokenProvider system = AddSystemTokens;
  TokenProvider adapters = AddAdapterTokens;
  TokenProvider display = AddDisplayTokens;
  TokenProvider date_time = AddDateTimeTokens;
  TokenProvider folders = AddFolderTokens;
  TokenProvider wmi = AddWmiTokens;
};
TokenProviderSet& TokenProviders();

// The text with its %NAME% environment references expanded once, then every
// table entry's name replaced by its value (case ignored), entry by entry in
// table order; clock tokens are refreshed first when RefreshDate is on.
// Needs a running engine (std::logic_error otherwise).
std::string ExpandTokens(const std::string& text);
// The same, in place.
void ExpandTokensInPlace(std::string& text);

// Prints the table and the environment on the console, every line checked
// (EInOutError when one fails). An error while reading the environment is
// printed as one line and ends the listing. Needs a running engine.
void ListTokens();

}  // namespace lw

#endif  // LW_TOKENS_TOKEN_ENGINE_H_
