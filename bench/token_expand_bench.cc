// The token part of expansion on the bulk job's hot path: seven fields per
// section, each passed through every entry of a full table (about 110).
// Linked into lw_bench with the other micro-benchmarks (which has the main).

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "tokens/token_expand.h"
#include "tokens/token_table.h"

namespace {

lw::UpperMap AsciiUpper() {
  lw::UpperMap m{};
  for (int b = 0; b < 256; ++b) m[b] = static_cast<uint8_t>(b >= 'a' && b <= 'z' ? b - 32 : b);
  return m;
}

// A table of the size and shape the providers build on a Windows machine.
const lw::TokenTable& FullTable() {
  static const lw::TokenTable table = [] {
    lw::TokenTable t;
    const char* fixed[] = {
        "#AMPM#=AM", "#APPDATA#=C:\\Users\\alice\\AppData\\Roaming", "#CAPSLOCK#=OFF",
        "#CLIPBOARD#=", "#COMMONDESKTOP#=C:\\Users\\Public\\Desktop", "#COMPUTERNAME#=HOST",
        "#CURRENTDIR#=C:\\Work", "#CURRENTDRIVE#=C:", "#DATE#=12/16/2026", "#DATECODE#=20261216",
        "#DAY#=16", "#DAYOFWEEK#=WEDNESDAY", "#DEFPRINTER#=Office", "#DESKTOP#=C:\\Users\\alice\\Desktop",
        "#DOMAIN#=CORP", "#EXECDIR#=C:\\Tools\\", "#EXECDRIVE#=C:", "#FAVORITES#=C:\\Users\\alice\\Favorites",
        "#FONTS#=C:\\Windows\\Fonts", "#HOUR#=2", "#HOUR24#=02", "#IPADDRESS#=192.0.2.2",
        "#MANUFACTURER#=Vendor", "#MINUTE#=53", "#MODEL#=Model", "#MONTH#=12", "#MONTHNAME#=DECEMBER",
        "#NUMLOCK#=ON", "#PERSONAL#=C:\\Users\\alice\\Documents", "#PROGRAMFILES#=C:\\Program Files",
        "#PROGRAMS#=C:\\Users\\alice\\Start Menu\\Programs", "#RECENT#=C:\\Users\\alice\\Recent",
        "#SCROLLLOCK#=OFF", "#SECOND#=07", "#SENDTO#=C:\\Users\\alice\\SendTo", "#SERIALNUM#=ABC123",
        "#STARTMENU#=C:\\Users\\alice\\Start Menu", "#STARTUP#=C:\\Users\\alice\\Startup",
        "#TIME#=2:53:07 AM", "#TIME24#=2:53:07", "#TIMECODE#=25307123",
        "#TIMESTAMP#=12/16/2026 2:53:07 AM", "#USERNAME#=alice", "#VIDDEPTH#=32 bits",
        "#VIDEORES#=1920x1080", "#VIDFREQ#=60Hz", "#WINDIR#=C:\\Windows",
        "#WINSYSDIR#=C:\\Windows\\system32", "#WINTEMPDIR#=C:\\Temp", "#YEAR#=2026"};
    for (const char* e : fixed) t.Add(e);
    for (int i = 1; i <= 8; ++i) {
      t.Add("#HDD" + std::to_string(i) + "#=" + (i == 1 ? "C:" : ""));
      t.Add("#CDROM" + std::to_string(i) + "#=");
      t.Add("#NETDRV" + std::to_string(i) + "#=");
      t.Add("#PRINTER" + std::to_string(i - 1) + "#=");
      t.Add("#REMOVABLE" + std::to_string(i) + "#=");
      t.Add("#RAMDRIVE" + std::to_string(i) + "#=");
    }
    for (int i = 1; i <= 3; ++i) t.Add("#RANDOM" + std::to_string(i) + "#=" + std::to_string(i * 4711));
    for (int i = 1; i <= 4; ++i) t.Add("#MACADDRESS" + std::to_string(i) + "#=02-FC-00-00-00-0" + std::to_string(i));
    return t;
  }();
  return table;
}

// The seven fields of one section of the bulk job, after the environment step.
const std::vector<std::string>& SectionFields() {
  static const std::vector<std::string> fields = {
      "C:\\Program Files\\Vendor42\\App42\\app42.exe",
      "--user \"#USERNAME#\" --log \"D:\\logs\\app42.log\"",
      "D:\\data\\App42",
      "#DESKTOP#\\Group42\\App 42 for #USERNAME#.lnk",
      "App 42 of group 42, set up on #COMPUTERNAME# on #DATE#",
      "C:\\Program Files\\Vendor42\\App42\\app42.exe",
      "#desktop#\\LW_LOG_#DATECODE#.TXT",
  };
  return fields;
}

// One section: every field through every entry.
void BM_ReplaceSectionFields(benchmark::State& state) {
  lw::TokenReplacer replacer;
  replacer.Load(FullTable(), AsciiUpper());
  for (auto _ : state) {
    for (const std::string& field : SectionFields()) {
      std::string text = field;
      replacer.Apply(text);
      benchmark::DoNotOptimize(text);
    }
  }
  state.counters["entries"] = replacer.Count();
  state.counters["fields/s"] = benchmark::Counter(
      static_cast<double>(state.iterations()) * static_cast<double>(SectionFields().size()),
      benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ReplaceSectionFields);

// The straightforward way, for comparison: split each entry and upper-case
// the text and the name for every entry and field.
void BM_ReplaceSectionFieldsNaive(benchmark::State& state) {
  const lw::TokenTable& table = FullTable();
  const lw::UpperMap upper = AsciiUpper();
  auto up = [&](std::string s) {
    for (char& c : s) c = static_cast<char>(upper[static_cast<uint8_t>(c)]);
    return s;
  };
  for (auto _ : state) {
    for (const std::string& field : SectionFields()) {
      std::string text = field;
      for (int i = 0; i < table.Count(); ++i) {
        const std::string name = table.NameAt(i), value = table.ValueAt(i);
        const std::string upper_text = up(text), upper_name = up(name);
        std::string out;
        size_t from = 0, hit;
        while ((hit = upper_text.find(upper_name, from)) != std::string::npos) {
          out.append(text, from, hit - from).append(value);
          from = hit + name.size();
        }
        out.append(text, from, std::string::npos);
        text.swap(out);
      }
      benchmark::DoNotOptimize(text);
    }
  }
}
BENCHMARK(BM_ReplaceSectionFieldsNaive);

}  // namespace
