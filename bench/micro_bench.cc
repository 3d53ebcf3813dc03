// Micro-benchmarks of the three steps every shortcut of a job goes through:
// the profile lookups of its keys (one at a time, and a section's keys
// together as the job run reads them), the expansion of its fields, and the
// encoding of its link.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>

#include "ini/ini_file.h"
#include "lnk/link_properties.h"
#include "lnk/shell_link_encoder.h"
#include "platform/platform.h"
#include "platform/profile.h"
#include "tokens/token_engine.h"

namespace {

constexpr int kSections = 100'000;

// A job file of the shape the bulk benchmark runs: a [Config] section and
// kSections shortcut sections of twelve keys.
std::string LargeJobText() {
  std::string text = "[Config]\r\nNumberOfShortcuts=100000\r\nQuiet=1\r\n";
  char buf[1024];
  for (int i = 1; i <= kSections; ++i) {
    int g = i % 100;
    std::snprintf(buf, sizeof buf,
                  "\r\n[Shortcut%d]\r\nTargetFile=C:\\Program Files\\Vendor%02d\\App%d\\app%d.exe\r\n"
                  "Arguments=--user \"#USERNAME#\" --log \"%%LW_BENCH_LOGS%%\\app%d.log\"\r\n"
                  "WorkingDirectory=%%LW_BENCH_DATA%%\\App%d\r\nShowWindow=%d\r\n"
                  "ShortcutFile=out\\Group%02d\\App %d for #USERNAME#.lnk\r\n"
                  "Description=App %d of group %d, set up on #COMPUTERNAME# on #DATE#\r\n"
                  "IconFile=C:\\Program Files\\Vendor%02d\\App%d\\app%d.exe\r\nIconIndex=%d\r\n"
                  "HotKey_Ctrl=1\r\nHotKey_Alt=1\r\nHotKey_Char=%c\r\nForceDir=1\r\n",
                  i, g, i, i, i, i, i % 3, g, i, i, g, g, i, i, i % 4, 'A' + i % 26);
    text += buf;
  }
  return text;
}

const std::string& LargeJob() {
  static const std::string text = LargeJobText();
  return text;
}

// One value from the parsed index of a 100,000-section job, sections visited
// in a scattered order so the caches do not favour it.
void BM_IniLookup(benchmark::State& state) {
  static const lw::IniFile file(LargeJob());
  uint32_t n = 1;
  for (auto _ : state) {
    n = n * 1103515245u + 12345u;
    std::string section = "Shortcut" + std::to_string(1 + (n >> 8) % kSections);
    benchmark::DoNotOptimize(file.Lookup(section, "WorkingDirectory"));
  }
}
BENCHMARK(BM_IniLookup);

// The large job written to a file of its own under /tmp (removed by the
// benchmark that asked for it).
std::string LargeJobOnDisk(const std::string& tag) {
  std::string p = "/tmp/lw_micro_bench_" + tag + std::to_string(getpid()) + ".ini";
  std::ofstream(p, std::ios::binary) << LargeJob();
  return p;
}

// The same through the system's profile lookup on the file on disk: each
// lookup also checks that the file is unchanged.
void BM_ProfileLookup(benchmark::State& state) {
  static const std::string path = LargeJobOnDisk("");
  lw::Profile& profile = *lw::SystemPlatform().profile;
  benchmark::DoNotOptimize(profile.ReadString(path, "Config", "Quiet"));  // parse once
  uint32_t n = 1;
  for (auto _ : state) {
    n = n * 1103515245u + 12345u;
    std::string section = "Shortcut" + std::to_string(1 + (n >> 8) % kSections);
    benchmark::DoNotOptimize(profile.ReadString(path, section, "WorkingDirectory"));
  }
  std::remove(path.c_str());
}
BENCHMARK(BM_ProfileLookup);

// What a job run asks of one section: its thirteen keys and its key list,
// through one section read of the file on disk (one check of the file).
void BM_SectionRead(benchmark::State& state) {
  static const std::string path = LargeJobOnDisk("section_");
  static const char* const kKeys[] = {"TargetFile", "Arguments", "WorkingDirectory", "IconFile",
                                      "IconIndex", "ShowWindow", "HotKey_Ctrl", "HotKey_Alt",
                                      "HotKey_Shift", "ForceDir", "HotKey_Char", "Description",
                                      "ShortcutFile"};
  lw::Profile& profile = *lw::SystemPlatform().profile;
  benchmark::DoNotOptimize(profile.ReadString(path, "Config", "Quiet"));  // parse once
  uint32_t n = 1;
  for (auto _ : state) {
    n = n * 1103515245u + 12345u;
    std::string section = "Shortcut" + std::to_string(1 + (n >> 8) % kSections);
    std::unique_ptr<lw::ProfileSection> values = profile.ReadSection(path, section);
    for (const char* key : kKeys) benchmark::DoNotOptimize(values->ReadString(key));
    benchmark::DoNotOptimize(values->KeyNames());
  }
  std::remove(path.c_str());
}
BENCHMARK(BM_SectionRead);

// A typical field: an environment variable and three tokens, with the
// system's own token values.
void BM_ExpandField(benchmark::State& state) {
  setenv("LW_BENCH_DATA", "/srv/data", 1);
  lw::TokenEngine engine(lw::SystemPlatform());
  engine.Start();
  const std::string field =
      "%LW_BENCH_DATA%\\App42 for #USERNAME# on #COMPUTERNAME#, #DATE#";
  for (auto _ : state) {
    std::string text = field;
    engine.ExpandTokensInPlace(text);
    benchmark::DoNotOptimize(text);
  }
  engine.Stop();
}
BENCHMARK(BM_ExpandField);

// A field without any token or variable: the common case of most keys.
void BM_ExpandPlainField(benchmark::State& state) {
  lw::TokenEngine engine(lw::SystemPlatform());
  engine.Start();
  const std::string field = "C:\\Program Files\\Vendor42\\App42\\app42.exe";
  for (auto _ : state) {
    std::string text = field;
    engine.ExpandTokensInPlace(text);
    benchmark::DoNotOptimize(text);
  }
  engine.Stop();
}
BENCHMARK(BM_ExpandPlainField);

// The bytes of one link of the bulk job.
void BM_EncodeLink(benchmark::State& state) {
  lw::LinkProperties props;
  props.target = "C:\\Program Files\\Vendor42\\App42\\app42.exe";
  props.arguments = "--user \"alice\" --log \"/srv/logs\\app42.log\"";
  props.working_directory = "/srv/data\\App42";
  props.description = "App 42 of group 42, set up on HOST on 12/16/2026";
  props.icon_path = props.target;
  props.icon_index = 2;
  props.show_command = 3;
  props.hotkey = 0x0641;
  for (auto _ : state) benchmark::DoNotOptimize(lw::lnk::EncodeShellLink(props));
}
BENCHMARK(BM_EncodeLink);

}  // namespace

BENCHMARK_MAIN();
