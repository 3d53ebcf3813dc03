#ifndef LW_TOKENS_PROVIDERS_H_
#define LW_TOKENS_PROVIDERS_H_

namespace lw {

class TokenTable;

// The token providers, called by StartTokenEngine in this order. Each adds its
// entries to the table; what they do on failures is each one's own rule.
void AddSystemTokens(TokenTable& table);    // system_tokens.cc
void AddAdapterTokens(TokenTable& table);   // hardware_tokens.cc
void AddDisplayTokens(TokenTable& table);   // hardware_tokens.cc
void AddDateTimeTokens(TokenTable& table);  // date_time_tokens.cc
void AddFolderTokens(TokenTable& table);    // folder_tokens.cc
void AddWmiTokens(TokenTable& table);       // hardware_tokens.cc

// Brings the clock tokens up to date (only when RefreshDate is on).
void RefreshTimeTokens(TokenTable& table);  // date_time_tokens.cc

}  // namespace lw

#endif  // LW_TOKENS_PROVIDERS_H_
