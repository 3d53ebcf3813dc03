// The token engine's lifetime: options, start with the providers in their
// order, stop, and the expansion of a text.
#include "tokens/token_engine.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <stdexcept>

#include "platform/com.h"
#include "platform/clock.h"
#include "platform/environment.h"
#include "platform/platform.h"
#include "tokens/providers.h"
#include "tokens/random.h"
#include "tokens/token_expand.h"
#include "tokens/token_table.h"

namespace lw {

namespace {

// The running engine: the table and what expansion derives from it.
struct Engine {
  std::unique_ptr<TokenTable> table;
  UpperMap upper{};
  TokenReplacer replacer;
  uint64_t loaded_revision = 0;
  bool loaded = false;
};

Engine& State() {
  static Engine engine;
  return engine;
}

// LW_TOKEN_TIMING=1 reports how long each provider took, on standard error
// (standard output belongs to the listing and the run's messages). A
// diagnostic for performance work only; it changes nothing else.
bool TimingWanted() {
  const char* v = std::getenv("LW_TOKEN_TIMING");
  return v != nullptr && v[0] == '1';
}

void RunProvider(const char* label, TokenProvider provider, TokenTable& table, bool timed) {
  if (provider == nullptr) return;
  if (!timed) {
    provider(table);
    return;
  }
  const auto start = std::chrono::steady_clock::now();
  const int before = table.Count();
  provider(table);
  const auto us = std::chrono::duration_cast<std::chrono::microseconds>(
                      std::chrono::steady_clock::now() - start)
                      .count();
  std::fprintf(stderr, "token timing: %-18s %9.3f ms  %3d entries\n", label,
               static_cast<double>(us) / 1000.0, table.Count() - before);
}

}  // namespace

tParms& TokenOptions() {
  static tParms options;
  return options;
}

TokenProviderSet& TokenProviders() {
  static TokenProviderSet providers;
  return providers;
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

void StartTokenEngine() {
  Engine& e = State();
  Sys().com->Initialize();  // its result is of no interest: WMI reports its own failure
  if (TokenOptions().Marker != "VALID_PARMS") {
    SetTokenOptions(true, false, true, true, true);
  }
  SeedRandom(Sys().clock->UtcMillisecondsOfDay());

  e.table = std::make_unique<TokenTable>();
  e.table->ResumeOrder();
  e.table->Clear();
  e.loaded = false;
  e.upper = Sys().environment->UpperCaseMap();

  // The table sorts itself, so the order below only decides when each group
  // reads the system: the clock is read after the slower device queries.
  const tParms& o = TokenOptions();
  const TokenProviderSet& p = TokenProviders();
  TokenTable& t = *e.table;
  const bool timed = TimingWanted();
  const auto start = std::chrono::steady_clock::now();
  RunProvider("system", p.system, t, timed);
  RunProvider("adapters", p.adapters, t, timed);
  RunProvider("display", p.display, t, timed);
  if (o.DateTimeTokens) RunProvider("date and time", p.date_time, t, timed);
  if (o.FolderTokens) RunProvider("folders", p.folders, t, timed);
  if (o.WmiTokens) RunProvider("wmi", p.wmi, t, timed);
  if (timed) {
    const auto us = std::chrono::duration_cast<std::chrono::microseconds>(
                        std::chrono::steady_clock::now() - start)
                        .count();
    std::fprintf(stderr, "token timing: %-18s %9.3f ms  %3d entries\n", "all providers",
                 static_cast<double>(us) / 1000.0, t.Count());
  }
}

void StopTokenEngine() {
  Engine& e = State();
  Sys().com->Uninitialize();
  if (e.table) e.table->Clear();
  e.table.reset();
  e.replacer = TokenReplacer();
  e.loaded = false;
}

bool TokenEngineRunning() { return State().table != nullptr; }

TokenTable& ActiveTokenTable() {
  Engine& e = State();
  if (!e.table) throw std::logic_error("the token engine is not running");
  return *e.table;
}

std::string ExpandTokens(const std::string& text) {
  std::string work = text;
  ExpandTokensInPlace(work);
  return work;
}

void ExpandTokensInPlace(std::string& text) {
  Engine& e = State();
  TokenTable& table = ActiveTokenTable();
  if (TokenOptions().RefreshDate) RefreshTimeTokens(table);

  // Environment variables first, so that their values may hold tokens. A
  // text without "%" cannot change, and skipping the call spares two system
  // calls per field (a zero byte would end the system's text early, so such
  // a text still goes through it).
  if (text.find_first_of(std::string_view("%\0", 2)) != std::string::npos) {
    if (std::optional<std::string> expanded = Sys().environment->ExpandVariables(text)) {
      text = std::move(*expanded);
    }
  }

  // The split entries are made once and kept while the table stays as it
  // is; only a refresh changes it.
  if (!e.loaded || e.loaded_revision != table.Revision()) {
    e.replacer.Load(table, e.upper);
    e.loaded_revision = table.Revision();
    e.loaded = true;
  }
  e.replacer.Apply(text);
}

}  // namespace lw
