// Fuzzes token expansion: random text against the real providers on a fake
// platform, with a random environment and random texts for a few facts (so
// that values hold token names). The engine gathers its providers as the
// text needs them; it must give exactly what a plain replace-all per entry
// of the whole table gives.
#include <fuzzer/FuzzedDataProvider.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

#include "platform/environment.h"
#include "platform/fake/fake_platform.h"
#include "platform/machine_facts.h"
#include "tokens/providers.h"
#include "tokens/token_engine.h"
#include "tokens/token_table.h"

namespace {

void Check(bool ok, const char* what) {
  if (!ok) {
    std::fprintf(stderr, "token_expand_fuzz: %s\n", what);
    std::abort();
  }
}

// Replace-all the slow and obvious way: compare at every position.
std::string NaiveReplace(const std::string& text, const std::string& name, const std::string& value,
                         const std::array<uint8_t, 256>& upper) {
  if (name.empty()) return text;
  std::string out;
  size_t i = 0;
  while (i < text.size()) {
    bool hit = i + name.size() <= text.size();
    for (size_t k = 0; hit && k < name.size(); ++k) {
      hit = upper[static_cast<uint8_t>(text[i + k])] == upper[static_cast<uint8_t>(name[k])];
    }
    if (hit) {
      out += value;
      i += name.size();
    } else {
      out += text[i++];
    }
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider in(data, size);
  lw::FakePlatform fake;
  const size_t variables = in.ConsumeIntegralInRange<size_t>(0, 8);
  for (size_t i = 0; i < variables; ++i) {
    fake.environment.block.push_back(in.ConsumeRandomLengthString(64) + "=" +
                                     in.ConsumeRandomLengthString(64));
  }
  fake.machine.user_name = in.ConsumeRandomLengthString(24);
  fake.machine.clipboard_reads = {
      lw::ClipboardRead{lw::ClipboardRead::Status::kText, in.ConsumeRandomLengthString(24)}};
  fake.folders.shell_folders[16] = in.ConsumeRandomLengthString(24);  // #DESKTOP#
  fake.folders.temp_folder = in.ConsumeRandomLengthString(24);        // #WINTEMPDIR#
  fake.clock.utc_ms = in.ConsumeIntegral<uint32_t>();
  const bool dates = in.ConsumeBool();
  const bool refresh = in.ConsumeBool();
  const bool folders = in.ConsumeBool();
  const std::string text = in.ConsumeRemainingBytesAsString();

  lw::TokenOptions options;
  options.date_time_tokens = dates;
  options.refresh_date = refresh;
  options.refresh_time = refresh;
  options.folder_tokens = folders;
  lw::TokenEngine engine(fake.platform, options);
  engine.Start();
  // The whole table, from a second engine that gathers everything at once.
  lw::TokenEngine whole(fake.platform, options);
  whole.Start();
  whole.GatherAll();
  const lw::TokenTable& table = whole.Table();

  // The expansion may first refresh the clock tokens (refresh_date); the fake
  // clock stands still, so the refreshed values are the whole table's.
  if (refresh) lw::RefreshTimeTokens(whole.Table(), fake.clock, options);
  const std::string got = engine.ExpandTokens(text);
  std::string expect = text;
  if (std::optional<std::string> env = fake.environment.ExpandVariables(text)) expect = *env;
  const std::array<uint8_t, 256> upper = fake.environment.UpperCaseMap();
  for (int i = 0; i < table.Count(); ++i) {
    expect = NaiveReplace(expect, table.NameAt(i), table.ValueAt(i), upper);
  }
  if (got != expect) {
    std::fprintf(stderr, "text [%s]\ngot  [%s]\nwant [%s]\n", text.c_str(), got.c_str(), expect.c_str());
  }
  Check(got == expect, "expansion differs from replace-all per entry");
  Check(engine.ExpandTokens(text) == expect, "a second expansion differs");
  engine.Stop();
  whole.Stop();
  return 0;
}
