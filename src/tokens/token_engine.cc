// Placeholder engine until the token engine is built: no table, and
// expansion leaves texts unchanged.
#include "tokens/token_engine.h"

namespace lw {

tParms& TokenOptions() {
  static tParms options;
  return options;
}

void SetTokenOptions(bool date_time_tokens, bool refresh_date, bool refresh_time,
                     bool folder_tokens, bool wmi_tokens) {
  tParms& o = TokenOptions();
  o.DateTimeTokens = date_time_tokens;
  o.RefreshDate = refresh_date;
  o.RefreshTime = refresh_time;
  o.FolderTokens = folder_tokens;
  o.WmiTokens = wmi_tokens;
  o.Marker = "VALID_PARMS";
}

void StartTokenEngine() {}
void StopTokenEngine() {}
std::string ExpandTokens(const std::string& text) { return text; }
void ExpandTokensInPlace(std::string& text) { text = ExpandTokens(text); }
void ListTokens() {}

}  // namespace lw
