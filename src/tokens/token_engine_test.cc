#include "tokens/token_engine.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "platform/fake/fake_platform.h"
#include "tokens/random.h"
#include "tokens/token_table.h"

namespace lw {
namespace {

using ::testing::ElementsAre;

// What the stand-in providers did, in order.
std::vector<std::string>& Calls() {
  static std::vector<std::string> calls;
  return calls;
}

// Each stand-in records its call and adds one token; the table's contents at
// the moment of the call are recorded too, so that order shows.
void FakeSystem(TokenTable& t) {
  Calls().push_back("system");
  t.Add("#USER#=root");
  t.Add("#RANDOM#=" + std::to_string(RandomBelow(1000000)));
}
void FakeAdapters(TokenTable& t) {
  Calls().push_back("adapters");
  t.Add("#MAC#=02:FC:00:00:00:01");
}
void FakeDisplay(TokenTable& t) {
  Calls().push_back("display");
  t.Add("#SCREEN#=1024x768");
}
void FakeDateTime(TokenTable& t) {
  Calls().push_back("date_time");
  t.Add("#DATE#=1/5/2002");
  t.Add("#DAY#=05");
}
void FakeFolders(TokenTable& t) {
  Calls().push_back("folders");
  t.Add("#DESKTOP#=C:\\Users\\root\\Desktop");
}
void FakeWmi(TokenTable& t) {
  Calls().push_back("wmi");
  t.Add("#MODEL#=");
}
void FailingFolders(TokenTable&) {
  Calls().push_back("folders");
  throw std::runtime_error("folder lookup failed");
}

class TokenEngineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    TokenOptions() = tParms{};
    TokenProviders() = TokenProviderSet{FakeSystem, FakeAdapters, FakeDisplay,
                                        FakeDateTime, FakeFolders, FakeWmi};
    Calls().clear();
    fake.environment.block = {"windir=C:\\windows", "TOKENS=#USER# on #DAY#",
                              "PCT=%windir%", "=C:=C:\\work"};
  }
  void TearDown() override {
    if (TokenEngineRunning()) StopTokenEngine();
    TokenOptions() = tParms{};
    TokenProviders() = TokenProviderSet{};
  }
  std::vector<std::string> Names() {
    std::vector<std::string> names;
    for (int i = 0; i < ActiveTokenTable().Count(); ++i) names.push_back(ActiveTokenTable().NameAt(i));
    return names;
  }
  FakePlatform fake;
};

TEST_F(TokenEngineTest, FirstStartAppliesDefaultsAndCallsEveryProviderInOrder) {
  StartTokenEngine();
  const tParms& o = TokenOptions();
  EXPECT_TRUE(o.DateTimeTokens);
  EXPECT_FALSE(o.RefreshDate);
  EXPECT_TRUE(o.RefreshTime);
  EXPECT_TRUE(o.FolderTokens);
  EXPECT_TRUE(o.WmiTokens);
  EXPECT_EQ(o.Marker, "VALID_PARMS");
  EXPECT_THAT(Calls(), ElementsAre("system", "adapters", "display", "date_time", "folders", "wmi"));
  EXPECT_THAT(Names(), ElementsAre("#DATE#", "#DAY#", "#DESKTOP#", "#MAC#", "#MODEL#", "#RANDOM#",
                                   "#SCREEN#", "#USER#"));
  EXPECT_THAT(fake.com.calls, ElementsAre("CoInitialize"));
  StopTokenEngine();
  EXPECT_THAT(fake.com.calls, ElementsAre("CoInitialize", "CoUninitialize"));
  EXPECT_FALSE(TokenEngineRunning());
  EXPECT_THROW(ActiveTokenTable(), std::logic_error);
}

TEST_F(TokenEngineTest, OptionsSetBeforeTheStartAreKept) {
  SetTokenOptions(false, false, false, false, false);
  StartTokenEngine();
  EXPECT_FALSE(TokenOptions().DateTimeTokens);
  EXPECT_THAT(Calls(), ElementsAre("system", "adapters", "display"));
  EXPECT_THAT(Names(), ElementsAre("#MAC#", "#RANDOM#", "#SCREEN#", "#USER#"));
}

TEST_F(TokenEngineTest, RandomGeneratorIsSeededFromTheClock) {
  fake.clock.utc_ms = 32703007;
  StartTokenEngine();
  const int index = 5;  // "#RANDOM#" after #DATE# #DAY# #DESKTOP# #MAC# #MODEL#
  ASSERT_EQ(ActiveTokenTable().NameAt(index), "#RANDOM#");
  SeedRandom(32703007);
  EXPECT_EQ(ActiveTokenTable().ValueAt(index), std::to_string(RandomBelow(1000000)));
}

TEST_F(TokenEngineTest, AProviderFailureReachesTheCaller) {
  TokenProviders().folders = FailingFolders;
  EXPECT_THROW(StartTokenEngine(), std::runtime_error);
  EXPECT_THAT(Calls(), ElementsAre("system", "adapters", "display", "date_time", "folders"));
}

TEST_F(TokenEngineTest, RestartBuildsAFreshTable) {
  StartTokenEngine();
  ActiveTokenTable().Add("#EXTRA#=1");
  StopTokenEngine();
  StartTokenEngine();
  EXPECT_EQ(ActiveTokenTable().Count(), 8);
  EXPECT_EQ(ExpandTokens("#EXTRA#"), "#EXTRA#");
}

TEST_F(TokenEngineTest, ExpansionCases) {
  StartTokenEngine();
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
    EXPECT_EQ(ExpandTokens(c.text), c.expected) << c.text;
    std::string in_place = c.text;
    ExpandTokensInPlace(in_place);
    EXPECT_EQ(in_place, c.expected) << c.text;
  }
}

TEST_F(TokenEngineTest, TokenValuesAreNotEnvironmentExpanded) {
  StartTokenEngine();
  ActiveTokenTable().Add("#ODD#=%windir%");
  EXPECT_EQ(ExpandTokens("#ODD#"), "%windir%");
}

TEST_F(TokenEngineTest, FailedEnvironmentExpansionKeepsTheTextAndGoesOnWithTokens) {
  StartTokenEngine();
  fake.environment.fail_expansion = true;
  EXPECT_EQ(ExpandTokens("%windir%\\#DAY#"), "%windir%\\05");
}

TEST_F(TokenEngineTest, ChangesToTheTableAreSeenByTheNextExpansion) {
  StartTokenEngine();
  EXPECT_EQ(ExpandTokens("#DAY#"), "05");
  ActiveTokenTable().SetValue("#DAY#", "06");
  EXPECT_EQ(ExpandTokens("#DAY#"), "06");
}

TEST_F(TokenEngineTest, RefreshRunsBeforeEachExpansionOnlyWithRefreshDate) {
  TokenProviders().date_time = AddDateTimeTokens;
  StartTokenEngine();
  fake.clock.now.day = 6;
  fake.clock.now.day_of_week = 0;
  EXPECT_EQ(ExpandTokens("#DAY# #DAYOFWEEK#"), "05 SATURDAY");  // the default: no refresh
  SetTokenOptions(true, true, true, true, true);
  EXPECT_EQ(ExpandTokens("#DAY# #DAYOFWEEK# #HOUR24#"), "06 SUNDAY 9");
}

}  // namespace
}  // namespace lw
