#ifndef LW_TOKENS_PROVIDERS_H_
#define LW_TOKENS_PROVIDERS_H_

// What the token engine and its providers share: the engine's options, the
// platform services they are built with, and the list of providers that the
// engine gathers. The system, user and device provider keeps state of its
// own and lives in system_tokens.h.

#include <functional>
#include <string>
#include <vector>

#include "platform/platform.h"

namespace lw {

class AdapterFacts;
class Clock;
class DisplayFacts;
class FolderFacts;
class OsFacts;
class RandomGenerator;
class RegistryFacts;
class TokenTable;
class WmiFacts;

// The engine's options; the defaults are what every run of the program uses.
struct TokenOptions {
  bool date_time_tokens = true;  // the engine has the date and time tokens
  bool refresh_time = true;      // a refresh updates the time-of-day tokens
  bool refresh_date = false;     // every expansion refreshes the clock tokens
                                 // first, and a refresh updates the date tokens
  bool folder_tokens = true;     // the engine has the special-folder tokens
  bool wmi_tokens = true;        // the engine has the WMI tokens
};

// What the engine and its providers ask of the system: the parts of the
// run's platform, seen as they are. The engine keeps a copy of the pointers;
// the parts must outlive it. They use the environment (%NAME% expansion, the
// listed block, letter case, the timing switch), the clock (the random seed,
// the clock tokens, clipboard retries, the timing), COM (the engine's
// apartment, which WMI needs), the console (the listing, the timing report
// on standard error), the facts of each provider, and the run's text, into
// which the providers' facts (system code page) are converted.
using TokenServices = Platform;

// What a provider is given when the engine runs it.
struct ProviderContext {
  const TokenServices& services;
  RandomGenerator& random;  // the engine's generator, seeded at its start
};

// One group of tokens that the engine gathers: tokens whose values come from
// the same facts, so that asking for one of them asks the system for no more
// than that group needs.
struct TokenProvider {
  std::string label;             // its line in the LW_TOKEN_TIMING report
  bool TokenOptions::*option;          // the option that turns it on; nullptr: always on
  std::function<void(TokenTable&, ProviderContext&)> add;  // empty: never run
  // Every name it may add (a missing fact may leave one out). A provider
  // with names is gathered the first time one of them occurs in a text being
  // expanded at that name's turn (or is looked up, or everything is listed);
  // one without names is gathered when the engine starts.
  std::vector<std::string> names = {};
};

// The standard providers in the order a full gathering runs them: the
// system, user and device groups (system_tokens.h); network adapters;
// display; the OS; date and time (date_time_tokens; gathered at the start, so that the
// clock is read at one moment near it); the special folders, one provider
// each (folder_tokens); the WMI tokens, one provider each (wmi_tokens). The
// table sorts itself, so the order decides only when each reads the system.
std::vector<TokenProvider> StandardTokenProviders();

// The folder provider split into one provider per token, in the order
// AddFolderTokens adds them (folder_tokens.cc), and the same for WMI
// (hardware_tokens.cc).
std::vector<TokenProvider> FolderTokenProviders();
std::vector<TokenProvider> WmiTokenProviders();

// The providers without state of their own. Each adds its entries to the
// table and asks only the interfaces it is given; what each does on failures
// is its own rule.
void AddAdapterTokens(TokenTable& table, AdapterFacts& adapters);  // hardware_tokens.cc
void AddDisplayTokens(TokenTable& table, DisplayFacts& display);   // hardware_tokens.cc
void AddOsTokens(TokenTable& table, OsFacts& os);                  // hardware_tokens.cc
void AddDateTimeTokens(TokenTable& table, Clock& clock);           // date_time_tokens.cc
void AddFolderTokens(TokenTable& table, FolderFacts& folders,
                     RegistryFacts& registry);                     // folder_tokens.cc
void AddWmiTokens(TokenTable& table, WmiFacts& wmi);               // hardware_tokens.cc

// Brings the clock tokens up to date as `options` ask (refresh_time,
// refresh_date); the expansion calls it only when refresh_date is on.
void RefreshTimeTokens(TokenTable& table, Clock& clock,
                       const TokenOptions& options);  // date_time_tokens.cc

}  // namespace lw

#endif  // LW_TOKENS_PROVIDERS_H_
