// The token engine's lifetime: start with the providers in their order, stop,
// and the expansion of a text.
#include "tokens/token_engine.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>

#include "platform/clock.h"
#include "platform/com.h"
#include "platform/console.h"
#include "platform/environment.h"
#include "platform/platform.h"
#include "platform/run_text.h"
#include "tokens/system_tokens.h"
#include "tokens/token_table.h"

namespace lw {

namespace {

// LW_TOKEN_TIMING=1 in the run's environment reports how long each provider
// took, on standard error (standard output belongs to the listing and the
// run's messages). A diagnostic for performance work only; it changes
// nothing else.
bool TimingWanted(Environment& environment) {
  const std::optional<std::string> v = environment.Variable("LW_TOKEN_TIMING");
  return v && !v->empty() && (*v)[0] == '1';
}

void ReportTiming(const TokenServices& services, const char* label, int64_t start_us, int entries) {
  const int64_t us = services.clock->SteadyMicroseconds() - start_us;
  const double ms = static_cast<double>(us) / 1000.0;
  const auto print = [&](char* out, size_t size) {
    return std::snprintf(out, size, "token timing: %-18s %9.3f ms  %3d entries", label, ms, entries);
  };
  // Sized first: a provider's label has no bound of its own.
  std::string line(static_cast<size_t>(print(nullptr, 0)), '\0');
  print(line.data(), line.size() + 1);
  services.console->WriteErrorLine(line);  // a lost diagnostic is no error of the run
}

}  // namespace

std::vector<TokenProvider> StandardTokenProviders() {
  std::vector<TokenProvider> providers = SystemTokenProviders();
  providers.push_back({"adapters", nullptr,
                       [](TokenTable& t, ProviderContext& c) {
                         AddAdapterTokens(t, *c.services.adapters);
                       },
                       {"#MACADDRESS1#", "#MACADDRESS2#", "#MACADDRESS3#"}});
  providers.push_back({"display", nullptr,
                       [](TokenTable& t, ProviderContext& c) {
                         AddDisplayTokens(t, *c.services.display);
                       },
                       {"#VIDEORES#", "#VIDFREQ#", "#VIDDEPTH#"}});
  providers.push_back({"os", nullptr,
                       [](TokenTable& t, ProviderContext& c) { AddOsTokens(t, *c.services.os); },
                       {"#OSVERSION#", "#OSBUILD#", "#OSEDITION#", "#OSARCH#"}});
  providers.push_back({"date and time", &TokenOptions::date_time_tokens,
                       [](TokenTable& t, ProviderContext& c) {
                         AddDateTimeTokens(t, *c.services.clock);
                       }});
  for (TokenProvider& p : FolderTokenProviders()) providers.push_back(std::move(p));
  for (TokenProvider& p : WmiTokenProviders()) providers.push_back(std::move(p));
  return providers;
}

TokenEngine::TokenEngine(const TokenServices& services, const TokenOptions& options,
                         std::vector<TokenProvider> providers)
    : services_(services), options_(options), providers_(std::move(providers)) {}

TokenEngine::~TokenEngine() = default;

void TokenEngine::Start() {
  services_.com->Initialize();  // its result is of no interest: WMI reports its own failure
  random_.Seed(services_.clock->UtcMillisecondsOfDay());

  table_ = std::make_unique<TokenTable>();
  table_->ResumeOrder();
  table_->Clear();
  loaded_ = false;
  upper_ = services_.environment->UpperCaseMap();
  timed_ = TimingWanted(*services_.environment);

  pending_.assign(providers_.size(), false);
  std::vector<size_t> at_start;
  for (size_t i = 0; i < providers_.size(); ++i) {
    const TokenProvider& provider = providers_[i];
    if (provider.option != nullptr && !(options_.*provider.option)) continue;
    if (!provider.add) continue;
    pending_[i] = true;
    if (provider.names.empty()) at_start.push_back(i);
  }
  const int64_t start = timed_ ? services_.clock->SteadyMicroseconds() : 0;
  for (size_t i : at_start) Gather(i);
  if (timed_) ReportTiming(services_, "at start", start, table_->Count());
}

void TokenEngine::Gather(size_t index) {
  // Marked first: a provider that fails is not asked again.
  pending_[index] = false;
  ++gathered_;
  const TokenProvider& provider = providers_[index];
  ProviderContext context{services_, random_};
  if (!timed_) {
    provider.add(*table_, context);
    return;
  }
  const int64_t provider_start = services_.clock->SteadyMicroseconds();
  const int before = table_->Count();
  provider.add(*table_, context);
  ReportTiming(services_, provider.label.c_str(), provider_start, table_->Count() - before);
}

void TokenEngine::GatherAll() {
  Table();
  for (size_t i = 0; i < providers_.size(); ++i) {
    if (pending_[i]) Gather(i);
  }
}

std::optional<std::string> TokenEngine::Value(const std::string& name) {
  TokenTable& table = Table();
  for (size_t i = 0; i < providers_.size(); ++i) {
    if (!pending_[i]) continue;
    for (const std::string& n : providers_[i].names) {
      if (CompareTokenEntries(n, name) == 0) {
        Gather(i);
        break;
      }
    }
  }
  const int index = table.IndexOf(name);
  if (index < 0) return std::nullopt;
  return services_.text->FromSystemText(table.ValueAt(index));
}

std::vector<std::string> TokenEngine::Names() const {
  if (!table_) throw std::logic_error("the token engine is not running");
  std::vector<std::string> keys;  // "NAME=", which sorts where NAME's entries do
  for (int i = 0; i < table_->Count(); ++i) {
    const std::string name = table_->NameAt(i);
    if (!name.empty()) keys.push_back(name + "=");
  }
  for (size_t i = 0; i < providers_.size(); ++i) {
    if (!pending_[i]) continue;
    for (const std::string& n : providers_[i].names) keys.push_back(n + "=");
  }
  std::stable_sort(keys.begin(), keys.end(), [](const std::string& a, const std::string& b) {
    return CompareTokenEntries(a, b) < 0;
  });
  keys.erase(std::unique(keys.begin(), keys.end(),
                         [](const std::string& a, const std::string& b) {
                           return CompareTokenEntries(a, b) == 0;
                         }),
             keys.end());
  for (std::string& k : keys) k.pop_back();
  return keys;
}

void TokenEngine::Stop() {
  services_.com->Uninitialize();
  if (table_) table_->Clear();
  table_.reset();
  replacer_ = TokenReplacer();
  loaded_ = false;
  pending_.clear();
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
  if (options_.refresh_date) RefreshTimeTokens(table, *services_.clock, options_);

  // Environment variables first, so that their values may hold tokens. A
  // text without "%" cannot change, and skipping the call spares two system
  // calls per field (a zero byte would end the system's text early, so such
  // a text still goes through it). Two memchr, not find_first_of, which
  // makes a library call per byte of the text.
  if (std::memchr(text.data(), '%', text.size()) != nullptr ||
      std::memchr(text.data(), '\0', text.size()) != nullptr) {
    if (std::optional<std::string> expanded = services_.environment->ExpandVariables(text)) {
      text = std::move(*expanded);
    }
  }

  // The split entries are made once and kept while the table stays as it
  // is; a refresh or a gathering changes it. A pass that meets the name of a
  // provider not gathered yet leaves the text as it was: the provider is
  // gathered and the pass made again, now with its entries. The providers
  // answer in the system's code page; a Unicode run's text is UTF-8
  // (platform/run_text.h).
  RunText& run_text = *services_.text;
  for (;;) {
    if (!loaded_ || loaded_revision_ != table.Revision() || loaded_gathered_ != gathered_) {
      std::vector<TokenReplacer::PendingName> pending;
      for (size_t i = 0; i < providers_.size(); ++i) {
        if (!pending_[i]) continue;
        for (const std::string& n : providers_[i].names) {
          pending.push_back({n, static_cast<int>(i)});
        }
      }
      replacer_.Load(table, upper_, pending,
                     [&run_text](const std::string& entry) { return run_text.FromSystemText(entry); });
      loaded_revision_ = table.Revision();
      loaded_gathered_ = gathered_;
      loaded_ = true;
    }
    const int needed = replacer_.Apply(text);
    if (needed < 0) return;
    Gather(static_cast<size_t>(needed));
  }
}

}  // namespace lw
