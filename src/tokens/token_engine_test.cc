#include "tokens/token_engine.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/fake/fake_platform.h"
#include "platform/clock.h"
#include "tokens/random.h"
#include "tokens/token_table.h"

namespace lw {
namespace {

using ::testing::ElementsAre;

class TokenEngineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fake.environment.block = {"windir=C:\\windows", "TOKENS=#USER# on #DAY#",
                              "PCT=%windir%", "=C:=C:\\work"};
  }

  // The standard groups, with their labels and options, each one's work done
  // by a stand-in that records its call and adds a few tokens.
  std::vector<TokenProvider> StandIns() {
    std::vector<TokenProvider> providers = StandardTokenProviders();
    auto stand_in = [this](const char* name, std::vector<std::string> entries) {
      return [this, name, entries](TokenTable& t, ProviderContext&) {
        calls.push_back(name);
        for (const std::string& e : entries) t.Add(e);
      };
    };
    Replace(providers, "system", [this](TokenTable& t, ProviderContext& c) {
      calls.push_back("system");
      t.Add("#USER#=root");
      t.Add("#RANDOM#=" + std::to_string(c.random.Below(1000000)));
    });
    Replace(providers, "adapters", stand_in("adapters", {"#MAC#=02:FC:00:00:00:01"}));
    Replace(providers, "display", stand_in("display", {"#SCREEN#=1024x768"}));
    Replace(providers, "date and time", stand_in("date_time", {"#DATE#=1/5/2002", "#DAY#=05"}));
    Replace(providers, "folders", stand_in("folders", {"#DESKTOP#=C:\\Users\\root\\Desktop"}));
    Replace(providers, "wmi", stand_in("wmi", {"#MODEL#="}));
    return providers;
  }

  static void Replace(std::vector<TokenProvider>& providers, const std::string& label,
                      std::function<void(TokenTable&, ProviderContext&)> add) {
    for (TokenProvider& p : providers) {
      if (p.label == label) {
        p.add = std::move(add);
        return;
      }
    }
    FAIL() << "no provider " << label;
  }

  static std::vector<std::string> Names(TokenEngine& engine) {
    std::vector<std::string> names;
    for (int i = 0; i < engine.Table().Count(); ++i) names.push_back(engine.Table().NameAt(i));
    return names;
  }

  FakePlatform fake;
  std::vector<std::string> calls;  // what the stand-ins did, in order
};

TEST_F(TokenEngineTest, DefaultOptionsCallEveryProviderInOrder) {
  TokenEngine engine(TokenServicesOf(fake.platform), tParms{}, StandIns());
  engine.Start();
  const tParms& o = engine.Options();
  EXPECT_TRUE(o.DateTimeTokens);
  EXPECT_FALSE(o.RefreshDate);
  EXPECT_TRUE(o.RefreshTime);
  EXPECT_TRUE(o.FolderTokens);
  EXPECT_TRUE(o.WmiTokens);
  EXPECT_THAT(calls, ElementsAre("system", "adapters", "display", "date_time", "folders", "wmi"));
  EXPECT_THAT(Names(engine), ElementsAre("#DATE#", "#DAY#", "#DESKTOP#", "#MAC#", "#MODEL#", "#RANDOM#",
                                   "#SCREEN#", "#USER#"));
  EXPECT_THAT(fake.com.calls, ElementsAre("CoInitialize"));
  engine.Stop();
  EXPECT_THAT(fake.com.calls, ElementsAre("CoInitialize", "CoUninitialize"));
  EXPECT_FALSE(engine.Running());
  EXPECT_THROW(engine.Table(), std::logic_error);
  EXPECT_THROW(engine.ExpandTokens("#DAY#"), std::logic_error);
}

TEST_F(TokenEngineTest, OptionsGivenToTheEngineAreKept) {
  TokenEngine engine(TokenServicesOf(fake.platform),
                     tParms{.DateTimeTokens = false, .RefreshTime = false, .RefreshDate = false,
                            .FolderTokens = false, .WmiTokens = false},
                     StandIns());
  engine.Start();
  EXPECT_FALSE(engine.Options().DateTimeTokens);
  EXPECT_THAT(calls, ElementsAre("system", "adapters", "display"));
  EXPECT_THAT(Names(engine), ElementsAre("#MAC#", "#RANDOM#", "#SCREEN#", "#USER#"));
}

TEST_F(TokenEngineTest, RandomGeneratorIsSeededFromTheClock) {
  fake.clock.utc_ms = 32703007;
  TokenEngine engine(TokenServicesOf(fake.platform), tParms{}, StandIns());
  engine.Start();
  const int index = 5;  // "#RANDOM#" after #DATE# #DAY# #DESKTOP# #MAC# #MODEL#
  ASSERT_EQ(engine.Table().NameAt(index), "#RANDOM#");
  RandomGenerator expected(32703007);
  EXPECT_EQ(engine.Table().ValueAt(index), std::to_string(expected.Below(1000000)));
}

TEST_F(TokenEngineTest, AProviderFailureReachesTheCaller) {
  std::vector<TokenProvider> providers = StandIns();
  Replace(providers, "folders", [this](TokenTable&, ProviderContext&) {
    calls.push_back("folders");
    throw std::runtime_error("folder lookup failed");
  });
  TokenEngine engine(TokenServicesOf(fake.platform), tParms{}, providers);
  EXPECT_THROW(engine.Start(), std::runtime_error);
  EXPECT_THAT(calls, ElementsAre("system", "adapters", "display", "date_time", "folders"));
}

TEST_F(TokenEngineTest, RestartBuildsAFreshTable) {
  TokenEngine engine(TokenServicesOf(fake.platform), tParms{}, StandIns());
  engine.Start();
  engine.Table().Add("#EXTRA#=1");
  engine.Stop();
  engine.Start();
  EXPECT_EQ(engine.Table().Count(), 8);
  EXPECT_EQ(engine.ExpandTokens("#EXTRA#"), "#EXTRA#");
}

TEST_F(TokenEngineTest, ExpansionCases) {
  TokenEngine engine(TokenServicesOf(fake.platform), tParms{}, StandIns());
  engine.Start();
  struct Case {
    const char* text;
    const char* expected;
  };
  const Case cases[] = {
      {"", ""},
      {"plain text", "plain text"},
      {"#desktop#\\a.lnk", "C:\\Users\\root\\Desktop\\a.lnk"},
      {"#DESKTOP#|#Desktop#", "C:\\Users\\root\\Desktop|C:\\Users\\root\\Desktop"},
      {"%WINDIR%\\x", "C:\\windows\\x"},
      {"%NOPE%\\x 100% %", "%NOPE%\\x 100% %"},
      {"##DATE##", "#1/5/2002#"},
      {"#DAY#DATE#", "#DAY1/5/2002"},
      {"#NOSUCH#", "#NOSUCH#"},
      {"[#MODEL#]", "[]"},
      // Environment values may hold tokens, expanded afterwards...
      {"%tokens%", "root on 05"},
      // ...but a value put in by the environment is not expanded again.
      {"%PCT%", "%windir%"},
      {"%%windir%%", "%%windir%%"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(engine.ExpandTokens(c.text), c.expected) << c.text;
    std::string in_place = c.text;
    engine.ExpandTokensInPlace(in_place);
    EXPECT_EQ(in_place, c.expected) << c.text;
  }
}

TEST_F(TokenEngineTest, TokenValuesAreNotEnvironmentExpanded) {
  TokenEngine engine(TokenServicesOf(fake.platform), tParms{}, StandIns());
  engine.Start();
  engine.Table().Add("#ODD#=%windir%");
  EXPECT_EQ(engine.ExpandTokens("#ODD#"), "%windir%");
}

TEST_F(TokenEngineTest, FailedEnvironmentExpansionKeepsTheTextAndGoesOnWithTokens) {
  TokenEngine engine(TokenServicesOf(fake.platform), tParms{}, StandIns());
  engine.Start();
  fake.environment.fail_expansion = true;
  EXPECT_EQ(engine.ExpandTokens("%windir%\\#DAY#"), "%windir%\\05");
}

// The providers answer in the system's code page; a Unicode run's text is
// UTF-8, and the values reach it converted (the fake's code page is 1252).
TEST_F(TokenEngineTest, AUnicodeRunGetsTheValuesInUtf8) {
  std::vector<TokenProvider> providers = StandIns();
  Replace(providers, "system", [](TokenTable& t, ProviderContext&) { t.Add("#USER#=J\xFCrgen"); });
  for (bool unicode : {false, true}) {
    fake.text.unicode = unicode;
    TokenEngine engine(TokenServicesOf(fake.platform), tParms{}, providers);
    engine.Start();
    EXPECT_EQ(engine.ExpandTokens("\xD0\xAF #USER#"), unicode ? "\xD0\xAF J\xC3\xBCrgen" : "\xD0\xAF J\xFCrgen");
    const std::vector<std::string> names = Names(engine);
    const int user = static_cast<int>(std::find(names.begin(), names.end(), "#USER#") - names.begin());
    EXPECT_EQ(engine.Table().ValueAt(user), "J\xFCrgen");  // the table keeps the providers' text
  }
}

TEST_F(TokenEngineTest, ChangesToTheTableAreSeenByTheNextExpansion) {
  TokenEngine engine(TokenServicesOf(fake.platform), tParms{}, StandIns());
  engine.Start();
  EXPECT_EQ(engine.ExpandTokens("#DAY#"), "05");
  engine.Table().SetValue("#DAY#", "06");
  EXPECT_EQ(engine.ExpandTokens("#DAY#"), "06");
}

TEST_F(TokenEngineTest, RefreshRunsBeforeEachExpansionOnlyWithRefreshDate) {
  std::vector<TokenProvider> providers = StandIns();
  Replace(providers, "date and time",
          [](TokenTable& t, ProviderContext& c) { AddDateTimeTokens(t, c.services.clock); });
  const LocalTime start = fake.clock.now;  // Saturday 5 January 2002, 09:05:03
  const auto next_day = [this] {
    fake.clock.now.day = 6;
    fake.clock.now.day_of_week = 0;
  };

  TokenEngine plain(TokenServicesOf(fake.platform), tParms{}, providers);
  plain.Start();
  next_day();
  EXPECT_EQ(plain.ExpandTokens("#DAY# #DAYOFWEEK#"), "05 SATURDAY");  // the default: no refresh

  fake.clock.now = start;
  TokenEngine refreshing(TokenServicesOf(fake.platform), tParms{.RefreshDate = true}, providers);
  refreshing.Start();
  next_day();
  EXPECT_EQ(refreshing.ExpandTokens("#DAY# #DAYOFWEEK# #HOUR24#"), "06 SUNDAY 9");
}

}  // namespace
}  // namespace lw
