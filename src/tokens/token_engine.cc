// The token engine's lifetime: start with the providers in their order, stop,
// and the expansion of a text.
#include "tokens/token_engine.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <stdexcept>
#include <string_view>
#include <utility>

#include "platform/clock.h"
#include "platform/com.h"
#include "platform/environment.h"
#include "platform/platform.h"
#include "platform/run_text.h"
#include "tokens/system_tokens.h"
#include "tokens/token_table.h"

namespace lw {

namespace {

// LW_TOKEN_TIMING=1 reports how long each provider took, on standard error
// (standard output belongs to the listing and the run's messages). A
// diagnostic for performance work only; it changes nothing else.
bool TimingWanted() {
  const char* v = std::getenv("LW_TOKEN_TIMING");
  return v != nullptr && v[0] == '1';
}

void ReportTiming(const char* label, std::chrono::steady_clock::time_point start, int entries) {
  const auto us = std::chrono::duration_cast<std::chrono::microseconds>(
                      std::chrono::steady_clock::now() - start)
                      .count();
  std::fprintf(stderr, "token timing: %-18s %9.3f ms  %3d entries\n", label,
               static_cast<double>(us) / 1000.0, entries);
}

}  // namespace

TokenServices TokenServicesOf(Platform& p) {
  return TokenServices{*p.environment, *p.clock,    *p.com,     *p.console,
                       *p.machine,     *p.printers, *p.registry, *p.adapters,
                       *p.display,     *p.folders,  *p.wmi,      *p.text};
}

std::vector<TokenProvider> StandardTokenProviders() {
  return {
      {"system", nullptr,
       [](TokenTable& t, ProviderContext& c) {
         const TokenServices& s = c.services;
         // The printer list and the drive types it keeps live for this one
         // run of the provider, that is for one start of the engine.
         SystemTokens(s.machine, s.printers, s.registry, s.clock, c.random).AddSystemTokens(t);
       }},
      {"adapters", nullptr,
       [](TokenTable& t, ProviderContext& c) { AddAdapterTokens(t, c.services.adapters); }},
      {"display", nullptr,
       [](TokenTable& t, ProviderContext& c) { AddDisplayTokens(t, c.services.display); }},
      {"date and time", &tParms::DateTimeTokens,
       [](TokenTable& t, ProviderContext& c) { AddDateTimeTokens(t, c.services.clock); }},
      {"folders", &tParms::FolderTokens,
       [](TokenTable& t, ProviderContext& c) {
         AddFolderTokens(t, c.services.folders, c.services.registry);
       }},
      {"wmi", &tParms::WmiTokens,
       [](TokenTable& t, ProviderContext& c) { AddWmiTokens(t, c.services.wmi); }},
  };
}

TokenEngine::TokenEngine(const TokenServices& services, const tParms& options,
                         std::vector<TokenProvider> providers)
    : services_(services), options_(options), providers_(std::move(providers)) {}

TokenEngine::~TokenEngine() = default;

void TokenEngine::Start() {
  services_.com.Initialize();  // its result is of no interest: WMI reports its own failure
  random_.Seed(services_.clock.UtcMillisecondsOfDay());

  table_ = std::make_unique<TokenTable>();
  table_->ResumeOrder();
  table_->Clear();
  loaded_ = false;
  upper_ = services_.environment.UpperCaseMap();

  // The table sorts itself, so the order of the providers only decides when
  // each group reads the system: the clock is read after the slower device
  // queries.
  TokenTable& t = *table_;
  ProviderContext context{services_, random_};
  const bool timed = TimingWanted();
  const auto start = std::chrono::steady_clock::now();
  for (const TokenProvider& provider : providers_) {
    if (provider.option != nullptr && !(options_.*provider.option)) continue;
    if (!provider.add) continue;
    if (!timed) {
      provider.add(t, context);
      continue;
    }
    const auto provider_start = std::chrono::steady_clock::now();
    const int before = t.Count();
    provider.add(t, context);
    ReportTiming(provider.label, provider_start, t.Count() - before);
  }
  if (timed) ReportTiming("all providers", start, t.Count());
}

void TokenEngine::Stop() {
  services_.com.Uninitialize();
  if (table_) table_->Clear();
  table_.reset();
  replacer_ = TokenReplacer();
  loaded_ = false;
}

TokenTable& TokenEngine::Table() {
  if (!table_) throw std::logic_error("the token engine is not running");
  return *table_;
}

std::string TokenEngine::ExpandTokens(const std::string& text) {
  std::string work = text;
  ExpandTokensInPlace(work);
  return work;
}

void TokenEngine::ExpandTokensInPlace(std::string& text) {
  TokenTable& table = Table();
  if (options_.RefreshDate) RefreshTimeTokens(table, services_.clock, options_);

  // Environment variables first, so that their values may hold tokens. A
  // text without "%" cannot change, and skipping the call spares two system
  // calls per field (a zero byte would end the system's text early, so such
  // a text still goes through it).
  if (text.find_first_of(std::string_view("%\0", 2)) != std::string::npos) {
    if (std::optional<std::string> expanded = services_.environment.ExpandVariables(text)) {
      text = std::move(*expanded);
    }
  }

  // The split entries are made once and kept while the table stays as it
  // is; only a refresh changes it. The providers answer in the system's code
  // page; a Unicode run's text is UTF-8 (platform/run_text.h).
  if (!loaded_ || loaded_revision_ != table.Revision()) {
    RunText& run_text = services_.text;
    replacer_.Load(table, upper_, [&run_text](const std::string& entry) { return run_text.FromSystemText(entry); });
    loaded_revision_ = table.Revision();
    loaded_ = true;
  }
  replacer_.Apply(text);
}

}  // namespace lw
