#ifndef LW_TOKENS_TOKEN_ENGINE_H_
#define LW_TOKENS_TOKEN_ENGINE_H_

#include <string>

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

void SetTokenOptions(bool date_time_tokens, bool refresh_date, bool refresh_time,
                     bool folder_tokens, bool wmi_tokens);

// Starts COM, applies the default options unless set, seeds the random
// generator and builds the table through the providers in their order.
void StartTokenEngine();
// Ends COM, empties and releases the table.
void StopTokenEngine();

// The running engine's table (only between start and stop).
TokenTable& ActiveTokenTable();

// Environment variables, then every table entry in table order, replaced.
std::string ExpandTokens(const std::string& text);
void ExpandTokensInPlace(std::string& text);

// Prints the table and the environment (needs a started engine).
void ListTokens();

}  // namespace lw

#endif  // LW_TOKENS_TOKEN_ENGINE_H_
