#include "tokens/token_engine.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <functional>
#include <random>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/display_facts.h"
#include "platform/fake/fake_platform.h"
#include "platform/machine_facts.h"
#include "tokens/random.h"
#include "tokens/system_tokens.h"
#include "tokens/token_expand.h"
#include "tokens/token_table.h"

namespace lw {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

class TokenEngineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fake.environment.block = {"windir=C:\\windows", "TOKENS=#USER# on #DAY#",
                              "PCT=%windir%", "=C:=C:\\work"};
  }

  // Six small providers in the standard ones' places, each recording its
  // call. Only "date and time" has no names: it is gathered at the start.
  std::vector<TokenProvider> StandIns() {
    auto stand_in = [this](const char* name, std::vector<std::string> entries) {
      return [this, name, entries](TokenTable& t, ProviderContext&) {
        calls.push_back(name);
        for (const std::string& e : entries) t.Add(e);
      };
    };
    return {
        {"system", nullptr,
         [this](TokenTable& t, ProviderContext& c) {
           calls.push_back("system");
           t.Add("#USER#=root");
           t.Add("#RANDOM#=" + std::to_string(c.random.Below(1000000)));
         },
         {"#USER#", "#RANDOM#"}},
        {"adapters", nullptr, stand_in("adapters", {"#MAC#=02:FC:00:00:00:01"}), {"#MAC#"}},
        {"display", nullptr, stand_in("display", {"#SCREEN#=1024x768"}), {"#SCREEN#"}},
        {"date and time", &TokenOptions::date_time_tokens,
         stand_in("date_time", {"#DATE#=1/5/2002", "#DAY#=05", "#BLANK#=", "#ZERO#="})},
        {"folders", &TokenOptions::folder_tokens,
         stand_in("folders", {"#DESKTOP#=C:\\Users\\#user#\\Desktop"}), {"#DESKTOP#"}},
        {"wmi", &TokenOptions::wmi_tokens, stand_in("wmi", {"#MODEL#="}), {"#MODEL#"}},
    };
  }

  static std::vector<std::string> Names(TokenEngine& engine) {
    std::vector<std::string> names;
    for (int i = 0; i < engine.Table().Count(); ++i) names.push_back(engine.Table().NameAt(i));
    return names;
  }

  FakePlatform fake;
  std::vector<std::string> calls;  // what the stand-ins did, in order
};

TEST_F(TokenEngineTest, StartGathersOnlyWhatHasNoNamesAndTheRestWaits) {
  TokenEngine engine(fake.platform, TokenOptions{}, StandIns());
  engine.Start();
  const TokenOptions& o = engine.Options();
  EXPECT_TRUE(o.date_time_tokens);
  EXPECT_FALSE(o.refresh_date);
  EXPECT_TRUE(o.refresh_time);
  EXPECT_TRUE(o.folder_tokens);
  EXPECT_TRUE(o.wmi_tokens);
  EXPECT_THAT(calls, ElementsAre("date_time"));
  EXPECT_THAT(Names(engine), ElementsAre("#BLANK#", "#DATE#", "#DAY#", "#ZERO#"));
  // Every name the engine can have, gathered or not, in table order.
  EXPECT_THAT(engine.Names(), ElementsAre("#BLANK#", "#DATE#", "#DAY#", "#DESKTOP#", "#MAC#",
                                          "#MODEL#", "#RANDOM#", "#SCREEN#", "#USER#", "#ZERO#"));
  EXPECT_THAT(calls, ElementsAre("date_time"));

  engine.GatherAll();
  EXPECT_THAT(calls, ElementsAre("date_time", "system", "adapters", "display", "folders", "wmi"));
  EXPECT_THAT(Names(engine), ElementsAre("#BLANK#", "#DATE#", "#DAY#", "#DESKTOP#", "#MAC#",
                                         "#MODEL#", "#RANDOM#", "#SCREEN#", "#USER#", "#ZERO#"));
  engine.GatherAll();  // nothing is gathered twice
  EXPECT_EQ(calls.size(), 6u);
  EXPECT_THAT(fake.com.calls, ElementsAre("CoInitialize"));
  engine.Stop();
  EXPECT_THAT(fake.com.calls, ElementsAre("CoInitialize", "CoUninitialize"));
  EXPECT_FALSE(engine.Running());
  EXPECT_THROW(engine.Table(), std::logic_error);
  EXPECT_THROW(engine.ExpandTokens("#DAY#"), std::logic_error);
  EXPECT_THROW(engine.Value("#DAY#"), std::logic_error);
  EXPECT_THROW(engine.GatherAll(), std::logic_error);
}

TEST_F(TokenEngineTest, ProvidersTurnedOffAreNeverGathered) {
  TokenEngine engine(fake.platform,
                     TokenOptions{.date_time_tokens = false, .refresh_time = false, .refresh_date = false,
                            .folder_tokens = false, .wmi_tokens = false},
                     StandIns());
  engine.Start();
  EXPECT_FALSE(engine.Options().date_time_tokens);
  EXPECT_THAT(engine.Names(), ElementsAre("#MAC#", "#RANDOM#", "#SCREEN#", "#USER#"));
  EXPECT_EQ(engine.ExpandTokens("#DESKTOP# #MODEL# #DAY#"), "#DESKTOP# #MODEL# #DAY#");
  EXPECT_EQ(engine.Value("#MODEL#"), std::nullopt);
  engine.GatherAll();
  EXPECT_THAT(calls, ElementsAre("system", "adapters", "display"));
  EXPECT_THAT(Names(engine), ElementsAre("#MAC#", "#RANDOM#", "#SCREEN#", "#USER#"));
}

TEST_F(TokenEngineTest, RandomGeneratorIsSeededFromTheClockAtTheStart) {
  fake.clock.utc_ms = 32703007;
  TokenEngine engine(fake.platform, TokenOptions{}, StandIns());
  engine.Start();
  fake.clock.utc_ms = 1;  // a later reading does not matter
  RandomGenerator expected(32703007);
  EXPECT_EQ(engine.Value("#random#"), std::to_string(expected.Below(1000000)));
}

// The timing switch is read from the run's environment and its report goes
// to the run's standard error, timed on the run's clock (the fake's moves on
// 1 ms at every reading): standard output, which a listing owns, stays
// untouched either way.
TEST_F(TokenEngineTest, TimingSwitchReportsEachGatheringOnStandardError) {
  const struct {
    std::string variable;  // added to the environment; empty: none
    bool reported;
  } cases[] = {{"", false}, {"LW_TOKEN_TIMING=0", false}, {"LW_TOKEN_TIMING=", false},
               {"LW_TOKEN_TIMING=1", true}};
  for (const auto& c : cases) {
    FakePlatform local;
    if (!c.variable.empty()) local.environment.block.push_back(c.variable);
    TokenEngine engine(local.platform, TokenOptions{}, StandIns());
    engine.Start();
    engine.Value("#USER#");
    EXPECT_THAT(local.console.lines, IsEmpty()) << c.variable;
    if (!c.reported) {
      EXPECT_THAT(local.console.error_lines, IsEmpty()) << c.variable;
      continue;
    }
    EXPECT_THAT(local.console.error_lines,
                ElementsAre("token timing: date and time          1.000 ms    4 entries",
                            "token timing: at start               3.000 ms    4 entries",
                            "token timing: system                 1.000 ms    2 entries"));
  }
}

TEST_F(TokenEngineTest, ValueGathersOnlyTheOwningProvider) {
  TokenEngine engine(fake.platform, TokenOptions{}, StandIns());
  engine.Start();
  EXPECT_EQ(engine.Value("#Screen#"), "1024x768");
  EXPECT_EQ(engine.Value("#MODEL#"), "");
  EXPECT_EQ(engine.Value("#DAY#"), "05");
  EXPECT_EQ(engine.Value("#NOSUCH#"), std::nullopt);
  EXPECT_EQ(engine.Value("SCREEN"), std::nullopt);
  EXPECT_THAT(calls, ElementsAre("date_time", "display", "wmi"));
}

TEST_F(TokenEngineTest, AProviderFailureReachesTheCallerThatGathersIt) {
  std::vector<TokenProvider> providers = StandIns();
  providers[4].add = [this](TokenTable& t, ProviderContext&) {
    calls.push_back("folders");
    t.Add("#DESKTOP#=half");
    throw std::runtime_error("folder lookup failed");
  };
  TokenEngine engine(fake.platform, TokenOptions{}, providers);
  engine.Start();
  EXPECT_EQ(engine.ExpandTokens("#USER#"), "root");
  EXPECT_THROW(engine.ExpandTokens("#DESKTOP#\\#USER#"), std::runtime_error);
  // It is not asked again; what it added before failing stays.
  EXPECT_EQ(engine.ExpandTokens("#DESKTOP#\\#USER#"), "half\\root");
  EXPECT_THAT(calls, ElementsAre("date_time", "system", "folders"));

  // One gathered at the start fails the start.
  providers[3].add = [](TokenTable&, ProviderContext&) { throw std::runtime_error("no clock"); };
  TokenEngine failing(fake.platform, TokenOptions{}, providers);
  EXPECT_THROW(failing.Start(), std::runtime_error);
}

TEST_F(TokenEngineTest, RestartBuildsAFreshTableAndGathersAgain) {
  TokenEngine engine(fake.platform, TokenOptions{}, StandIns());
  engine.Start();
  EXPECT_EQ(engine.ExpandTokens("#MAC#"), "02:FC:00:00:00:01");
  engine.Table().Add("#EXTRA#=1");
  engine.Stop();
  engine.Start();
  EXPECT_EQ(engine.Table().Count(), 4);
  EXPECT_EQ(engine.ExpandTokens("#EXTRA# #MAC#"), "#EXTRA# 02:FC:00:00:00:01");
  EXPECT_THAT(calls, ElementsAre("date_time", "adapters", "date_time", "adapters"));
}

// Each text on a fresh engine: what it expands to, and which providers that
// took beyond the one gathered at the start.
TEST_F(TokenEngineTest, ExpansionCasesAndWhatEachGathers) {
  struct Case {
    const char* text;
    const char* expected;
    std::vector<std::string> gathered;
  };
  const Case cases[] = {
      {"", "", {}},
      {"plain text", "plain text", {}},
      {"#desktop#\\a.lnk", "C:\\Users\\root\\Desktop\\a.lnk", {"folders", "system"}},
      {"#DESKTOP#|#Desktop#", "C:\\Users\\root\\Desktop|C:\\Users\\root\\Desktop",
       {"folders", "system"}},
      {"%WINDIR%\\x", "C:\\windows\\x", {}},
      {"%NOPE%\\x 100% %", "%NOPE%\\x 100% %", {}},
      {"##DATE##", "#1/5/2002#", {}},
      {"#DAY#DATE#", "#DAY1/5/2002", {}},
      {"#NOSUCH#", "#NOSUCH#", {}},
      {"[#MODEL#]", "[]", {"wmi"}},
      {"#MAC##SCREEN#", "02:FC:00:00:00:011024x768", {"adapters", "display"}},
      // A name only some providers' names begin like is not enough.
      {"#MA# #SCREE #USERS#", "#MA# #SCREE #USERS#", {}},
      // Environment values may hold tokens, expanded afterwards...
      {"%tokens%", "root on 05", {"system"}},
      // ...but a value put in by the environment is not expanded again.
      {"%PCT%", "%windir%", {}},
      {"%%windir%%", "%%windir%%", {}},
      // A name that an earlier entry's replacement forms is replaced at its
      // turn ("#BLANK#" is empty and sorts before "#DAY#" and "#MODEL#")...
      {"#DA#BLANK#Y#", "05", {}},
      {"#MO#BLANK#DEL#", "", {"wmi"}},
      // ...one that sorts before the entry forming it is not, and nothing is
      // gathered for it.
      {"#MO#ZERO#DEL#", "#MODEL#", {}},
      {"#SCR#USER#EEN#", "#SCRrootEEN#", {"system"}},
  };
  for (const Case& c : cases) {
    calls.clear();
    TokenEngine engine(fake.platform, TokenOptions{}, StandIns());
    engine.Start();
    EXPECT_EQ(engine.ExpandTokens(c.text), c.expected) << c.text;
    std::vector<std::string> gathered(calls.begin() + 1, calls.end());
    EXPECT_EQ(gathered, c.gathered) << c.text;
    std::string in_place = c.text;
    engine.ExpandTokensInPlace(in_place);
    EXPECT_EQ(in_place, c.expected) << c.text;
  }
}

TEST_F(TokenEngineTest, TokenValuesAreNotEnvironmentExpanded) {
  TokenEngine engine(fake.platform, TokenOptions{}, StandIns());
  engine.Start();
  engine.Table().Add("#ODD#=%windir%");
  EXPECT_EQ(engine.ExpandTokens("#ODD#"), "%windir%");
}

TEST_F(TokenEngineTest, FailedEnvironmentExpansionKeepsTheTextAndGoesOnWithTokens) {
  TokenEngine engine(fake.platform, TokenOptions{}, StandIns());
  engine.Start();
  fake.environment.fail_expansion = true;
  EXPECT_EQ(engine.ExpandTokens("%windir%\\#DAY#"), "%windir%\\05");
}

// The providers answer in the system's code page; a Unicode run's text is
// UTF-8, and the values reach it converted (the fake's code page is 1252).
TEST_F(TokenEngineTest, AUnicodeRunGetsTheValuesInUtf8) {
  std::vector<TokenProvider> providers = StandIns();
  ASSERT_EQ(providers[0].label, "system");
  providers[0].add = [](TokenTable& t, ProviderContext&) { t.Add("#USER#=J\xFCrgen"); };
  for (bool unicode : {false, true}) {
    TokenEngine engine(fake.InTextForm(unicode ? TextForm::kUtf8 : TextForm::kSystemCodePage),
                       TokenOptions{}, providers);
    engine.Start();
    EXPECT_EQ(engine.ExpandTokens("\xD0\xAF #USER#"), unicode ? "\xD0\xAF J\xC3\xBCrgen" : "\xD0\xAF J\xFCrgen");
    const std::vector<std::string> names = Names(engine);
    const int user = static_cast<int>(std::find(names.begin(), names.end(), "#USER#") - names.begin());
    EXPECT_EQ(engine.Table().ValueAt(user), "J\xFCrgen");  // the table keeps the providers' text
    EXPECT_EQ(engine.Value("#user#"), std::optional<std::string>(unicode ? "J\xC3\xBCrgen" : "J\xFCrgen"));
  }
}

TEST_F(TokenEngineTest, ChangesToTheTableAreSeenByTheNextExpansion) {
  TokenEngine engine(fake.platform, TokenOptions{}, StandIns());
  engine.Start();
  EXPECT_EQ(engine.ExpandTokens("#DAY#"), "05");
  engine.Table().SetValue("#DAY#", "06");
  EXPECT_EQ(engine.ExpandTokens("#DAY#"), "06");
  // An entry added under a name a provider has not given yet: the provider
  // is still gathered, and its own entry ("#MODEL#=", empty) sorts before
  // the added one and wins, as it would in the whole table.
  engine.Table().Add("#MODEL#=mine");
  EXPECT_EQ(engine.ExpandTokens("#MODEL#"), "");
  EXPECT_THAT(calls, ElementsAre("date_time", "wmi"));
  engine.Table().Add("#SCREEN#=0x0");  // sorts before the provider's "1024x768"
  EXPECT_EQ(engine.ExpandTokens("#SCREEN#"), "0x0");
}

TEST_F(TokenEngineTest, RefreshRunsBeforeEachExpansionOnlyWithRefreshDate) {
  std::vector<TokenProvider> providers = StandIns();
  providers[3].add = [](TokenTable& t, ProviderContext& c) { AddDateTimeTokens(t, *c.services.clock); };
  const LocalTime start = fake.clock.now;  // Saturday 5 January 2002, 09:05:03
  const auto next_day = [this] {
    fake.clock.now.day = 6;
    fake.clock.now.day_of_week = 0;
  };

  TokenEngine plain(fake.platform, TokenOptions{}, providers);
  plain.Start();
  next_day();
  EXPECT_EQ(plain.ExpandTokens("#DAY# #DAYOFWEEK#"), "05 SATURDAY");  // the default: no refresh

  fake.clock.now = start;
  TokenEngine refreshing(fake.platform, TokenOptions{.refresh_date = true}, providers);
  refreshing.Start();
  next_day();
  EXPECT_EQ(refreshing.ExpandTokens("#DAY# #DAYOFWEEK# #HOUR24# #USER#"), "06 SUNDAY 9 root");
  EXPECT_EQ(refreshing.ExpandTokens("#USER#"), "root");
  EXPECT_THAT(calls, ElementsAre("system"));
}

// --- the standard providers ----------------------------------------------------

// Facts for which every standard provider adds every token it can.
void FillEveryFact(FakePlatform& fake) {
  fake.machine.drive_types = {{'C', kDriveFixed}, {'D', kDriveCdRom}, {'F', kDriveRemote}};
  fake.machine.clipboard_reads = {ClipboardRead{ClipboardRead::Status::kText, "copied"}};
  fake.printers.names = {"Office", "Lab"};
  fake.printers.enumerated_default = "Lab";
  fake.adapters.addresses = std::vector<AdapterAddress>{{0, 0x0C, 0x29, 0, 0, 1},
                                                        {0, 0x0C, 0x29, 0, 0, 2},
                                                        {0, 0x0C, 0x29, 0, 0, 3}};
  fake.display.mode = DisplayModeFacts{1024, 768, 32, 60};
  fake.os.description = OsDescription{"10.0", "19045", "Professional", "x64"};
  for (int csidl = 0; csidl < 64; ++csidl) {
    fake.folders.shell_folders[csidl] = "C:\\F" + std::to_string(csidl);
  }
  fake.wmi.values[{"Win32_BIOS", "SerialNumber"}] = {"S1"};
  fake.wmi.values[{"Win32_BIOS", "Manufacturer"}] = {"M1"};
  fake.wmi.values[{"Win32_ComputerSystem", "Model"}] = {"X1"};
}

TEST(StandardTokenProvidersTest, EachDeclaresExactlyTheNamesItAdds) {
  FakePlatform fake;
  FillEveryFact(fake);
  const TokenServices services = fake.platform;
  RandomGenerator random;
  ProviderContext context{services, random};
  std::set<std::string> seen;
  int without_names = 0;
  for (const TokenProvider& p : StandardTokenProviders()) {
    TokenTable table;
    p.add(table, context);
    std::set<std::string> added;
    for (int i = 0; i < table.Count(); ++i) added.insert(table.NameAt(i));
    if (p.names.empty()) {
      ++without_names;
      EXPECT_EQ(p.label, "date and time");
      EXPECT_EQ(added.size(), 16u);
    } else {
      EXPECT_EQ(added, std::set<std::string>(p.names.begin(), p.names.end())) << p.label;
    }
    for (const std::string& name : added) EXPECT_TRUE(seen.insert(name).second) << name;
  }
  EXPECT_EQ(without_names, 1);
  EXPECT_EQ(seen.size(), 47u + 3u + 3u + 4u + 16u + 22u + 3u);
}

TEST(StandardTokenProvidersTest, TheWholeTableIsTheSameGatheredAtOnceOrInParts) {
  FakePlatform fake;
  FillEveryFact(fake);
  fake.clock.utc_ms = 4711;
  TokenEngine engine(fake.platform);
  engine.Start();
  engine.GatherAll();

  TokenTable whole;
  RandomGenerator random(4711);
  SystemTokens(fake.machine, fake.printers, fake.registry, fake.clock, random).AddSystemTokens(whole);
  AddAdapterTokens(whole, fake.adapters);
  AddDisplayTokens(whole, fake.display);
  AddOsTokens(whole, fake.os);
  AddDateTimeTokens(whole, fake.clock);
  AddFolderTokens(whole, fake.folders, fake.registry);
  AddWmiTokens(whole, fake.wmi);
  ASSERT_EQ(engine.Table().Count(), whole.Count());
  for (int i = 0; i < whole.Count(); ++i) EXPECT_EQ(engine.Table().Entry(i), whole.Entry(i));
}

// The four OS tokens come from one question, asked only for a text that
// names one of them, and only once however many of them it names.
TEST(StandardTokenProvidersTest, OsFactsAreAskedOnceAndOnlyWhenNamed) {
  FakePlatform fake;
  fake.os.description = OsDescription{"10.0", "19045", "Professional", "x64"};
  TokenEngine engine(fake.platform);
  engine.Start();
  EXPECT_EQ(engine.ExpandTokens("#VIDEORES# #WINDIR#"), engine.ExpandTokens("#VIDEORES# #WINDIR#"));
  EXPECT_EQ(fake.os.calls["Describe"], 0);
  EXPECT_EQ(engine.ExpandTokens("#OSVERSION#.#OSBUILD# #OSEDITION# #OSARCH#"),
            "10.0.19045 Professional x64");
  EXPECT_EQ(engine.ExpandTokens("#osarch#"), "x64");
  EXPECT_EQ(fake.os.calls["Describe"], 1);
}

// Lazy expansion against the whole table: random texts built from pieces of
// token names, on facts whose values hold such pieces too, so that names
// form across the seams of replacements, in values and through the
// environment. Each text goes to a fresh lazy engine and must come out as
// the replace-all of every entry of a fully gathered table gives it.
TEST(StandardTokenProvidersTest, LazyExpansionEqualsTheWholeTableOnRandomTexts) {
  FakePlatform fake;
  FillEveryFact(fake);
  fake.machine.user_name = "#DESK";
  fake.machine.computer_name = NameRead{true, "TOP#", 0, ""};
  fake.machine.clipboard_reads = {ClipboardRead{ClipboardRead::Status::kText, "#MODEL#"}};
  fake.folders.shell_folders[16] = "C:\\#USERNAME#\\#VIDEORES#";  // #DESKTOP#
  fake.folders.shell_folders[11] = "#CLIPBOARD#";                 // #STARTMENU#
  fake.folders.temp_folder = "#WIN";                               // #WINTEMPDIR#
  fake.wmi.values[{"Win32_BIOS", "SerialNumber"}] = {"#"};
  fake.environment.block = {"A=#STARTMENU#", "B=#COMPUTER", "C=NAME#", "D=#"};
  // A code page letter whose upper case is "I": "#\xfdPADDRESS#" names a token.
  fake.environment.upper_cases[0xFD] = 'I';

  TokenEngine whole(fake.platform);
  whole.Start();
  whole.GatherAll();
  const UpperMap upper = fake.environment.UpperCaseMap();

  std::vector<std::string> pieces = {"#", "##", "x", "\\", "%A%", "%B%", "%C%", "%D%", "%",
                                     "\xfd", "\xfdPADDRESS#", "DESK", "TOP#", "USER", "NAME#", "WIN", "DIR#"};
  for (const std::string& name : whole.Names()) {
    pieces.push_back(name);
    pieces.push_back(name.substr(0, name.size() / 2));
    pieces.push_back(name.substr(name.size() / 2));
  }
  std::mt19937 rng(20240615);
  int changed = 0;
  for (int round = 0; round < 1500; ++round) {
    std::string text;
    const int n = std::uniform_int_distribution<int>(1, 8)(rng);
    for (int k = 0; k < n; ++k) {
      std::string piece = pieces[std::uniform_int_distribution<size_t>(0, pieces.size() - 1)(rng)];
      for (char& ch : piece) {
        if (ch >= 'A' && ch <= 'Z' && rng() % 4 == 0) ch = static_cast<char>(ch + 32);
      }
      text += piece;
    }
    std::string expected = fake.environment.ExpandVariables(text).value_or(text);
    for (int i = 0; i < whole.Table().Count(); ++i) {
      const std::string& entry = whole.Table().Entry(i);
      const size_t eq = entry.find('=');
      expected = ReplaceAllIgnoringCase(expected, entry.substr(0, eq), entry.substr(eq + 1), upper);
    }
    TokenEngine lazy(fake.platform);
    lazy.Start();
    ASSERT_EQ(lazy.ExpandTokens(text), expected) << "text: " << text;
    // Expanding again on the same engine (now partly gathered) gives the same.
    ASSERT_EQ(lazy.ExpandTokens(text), expected) << "text: " << text;
    if (expected != text) ++changed;
  }
  EXPECT_GT(changed, 500);  // the texts do hold tokens
}

}  // namespace
}  // namespace lw
