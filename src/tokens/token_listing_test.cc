#include "tokens/token_listing.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "common/errors.h"
#include "platform/fake/fake_platform.h"
#include "tokens/token_engine.h"
#include "tokens/token_table.h"

namespace lw {
namespace {

using ::testing::ElementsAre;

TEST(PadStrTest, Cases) {
  struct Case {
    const char* text;
    char fill;
    int width;
    int side;
    const char* expected;
  };
  const Case cases[] = {
      {"#DESKTOP#", ' ', 18, 1, "#DESKTOP#         "},
      {"abc", '*', 6, 0, "***abc"},
      {"abcdef", ' ', 6, 1, "abcdef"},
      {"abcdefg", ' ', 6, 1, "abcdef"},
      {"abcdefg", ' ', 6, 0, "abcdef"},  // the cut keeps the start on either side
      {"", '.', 3, 1, "..."},
      {"abc", ' ', 0, 1, ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(PadStr(c.text, c.fill, c.width, c.side), c.expected) << c.text << " " << c.width;
  }
}

void AddTwoTokens(TokenTable& t) {
  t.Add("#DESKTOP#=C:\\Users\\root\\Desktop");
  t.Add("#CLIPBOARD#=");
}


// An environment whose block cannot be read.
class BrokenEnvironment : public FakeEnvironment {
 public:
  std::vector<std::string> Block() override { throw std::runtime_error("environment unreadable"); }
};

class TokenListingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fake.environment.block = {
        "=C:=C:\\work",  // hidden per-drive entries never show
        "PATH=/usr/bin",
        "NOEQUALS",
        "ABCDEFGHIJKLMNOPQRST=20 letters",   // 22 with its percent signs
        "ABCDEFGHIJKLMNOPQRSTU=21 letters",  // 23: loses its closing percent sign
        "LONG=" + std::string(300, 'v'),
        "EMPTY=",
        "EQ=a=b",
    };
  }
  // A running engine on the fake platform as it is now, whose one provider
  // adds the entries `add` adds.
  TokenEngine& Started(void (*add)(TokenTable&) = AddTwoTokens) {
    engine = std::make_unique<TokenEngine>(
        fake.platform, TokenOptions{},
        std::vector<TokenProvider>{
            {"system", nullptr, [add](TokenTable& t, ProviderContext&) { add(t); }}});
    engine->Start();
    return *engine;
  }
  FakePlatform fake;
  std::unique_ptr<TokenEngine> engine;
};

TEST_F(TokenListingTest, ListsTheTableThenTheEnvironmentInColumns) {
  ListTokens(Started());
  EXPECT_THAT(fake.console.lines,
              ElementsAre("Using Varisign Engine v1.7f",
                          "#CLIPBOARD#       = ",
                          "#DESKTOP#         = C:\\Users\\root\\Desktop",
                          "",
                          "Supported Environment Variables:",
                          "%PATH%                = /usr/bin",
                          "%ABCDEFGHIJKLMNOPQRST%= 20 letters",
                          "%ABCDEFGHIJKLMNOPQRSTU= 21 letters",
                          "%LONG%                = " + std::string(255, 'v'),
                          "%EMPTY%               = ",
                          "%EQ%                  = a=b"));
}

TEST_F(TokenListingTest, EmptyTableGoesStraightToTheEnvironment) {
  fake.environment.block = {"PATH=/usr/bin"};
  ListTokens(Started([](TokenTable&) {}));
  EXPECT_THAT(fake.console.lines,
              ElementsAre("Using Varisign Engine v1.7f", "", "Supported Environment Variables:",
                          "%PATH%                = /usr/bin"));
}

TEST_F(TokenListingTest, ListEnvironmentReplacesTheListContents) {
  std::vector<std::string> list = {"stale"};
  fake.environment.block = {"B=2", "A=1", "=D:=D:\\", "%ODD=3"};
  ListEnvironment(fake.environment, list);
  EXPECT_THAT(list, ElementsAre("%B%=2", "%A%=1"));  // the block's order, not sorted
}

TEST_F(TokenListingTest, UnreadableEnvironmentIsReportedAsOneLine) {
  BrokenEnvironment broken;
  fake.platform.environment = &broken;
  ListTokens(Started());
  EXPECT_THAT(fake.console.lines,
              ElementsAre("Using Varisign Engine v1.7f", "#CLIPBOARD#       = ",
                          "#DESKTOP#         = C:\\Users\\root\\Desktop", "environment unreadable"));
}

TEST_F(TokenListingTest, FailedConsoleWritesRaiseAnOutputError) {
  TokenEngine& running = Started();
  // In the token part the error passes straight out.
  fake.console.fail_after = 1;
  EXPECT_THROW(ListTokens(running), EInOutError);
  // In the environment part the report of the error fails too, so it still
  // escapes: a listing that did not reach the output must not pass.
  fake.console.lines.clear();
  fake.console.fail_after = 4;
  EXPECT_THROW(ListTokens(running), EInOutError);
}

}  // namespace
}  // namespace lw
