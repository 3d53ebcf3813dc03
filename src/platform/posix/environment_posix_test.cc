#include <stdlib.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/environment.h"
#include "platform/percent_expansion.h"
#include "platform/system_parts.h"
#include "support/environment_cases.h"

namespace lw {
namespace {

class PosixEnvironmentTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const auto& v : kEnvironmentForTest) setenv(v.name, v.value, 1);
  }
  void TearDown() override {
    for (const auto& v : kEnvironmentForTest) unsetenv(v.name);
  }
  std::unique_ptr<Environment> env{NewSystemEnvironment()};
};

TEST_F(PosixEnvironmentTest, ExpandsAsTheWindowsBuildDoes) {
  for (const ExpansionCase& c : kExpansionCases) {
    EXPECT_EQ(env->ExpandVariables(c.text), std::string(c.expected)) << c.text;
  }
}

TEST(LookUpVariableTest, MatchesNamesAsTheSystemDoes) {
  const char* const block[] = {"Path=/bin", "PATH=/usr/bin", "A=B=C", "=C:=C:\\x", "EMPTY=",
                               "NOVALUE", "LONGER_NAME=1", nullptr};
  struct Case {
    std::string_view name;
    std::optional<std::string_view> value;
  };
  using namespace std::string_view_literals;
  const Case cases[] = {
      {"PATH", "/bin"},       // case ignored; the first entry wins
      {"path", "/bin"},
      {"A", "B=C"},           // the value runs past a second "="
      {"A=B", std::nullopt},  // a name holding "=" never matches
      {"=C:", "C:\\x"},      // a leading "=" belongs to the name
      {"EMPTY", ""},
      {"NOVALUE", std::nullopt},
      {"PAT", std::nullopt},
      {"PATHS", std::nullopt},
      {"LONGER", std::nullopt},
      {"", std::nullopt},
      {"EMPTY\0"sv, std::nullopt},  // a zero byte ends an entry, never a name
  };
  for (const Case& c : cases) {
    EXPECT_EQ(LookUpVariable(block, c.name), c.value) << c.name;
  }
  EXPECT_EQ(LookUpVariable(static_cast<const char* const*>(nullptr), "PATH"), std::nullopt);
}

TEST_F(PosixEnvironmentTest, BlockHoldsTheVariablesInEnvironOrder) {
  const auto block = env->Block();
  const auto dir = std::find(block.begin(), block.end(), "LwTestDir=C:\\dir");
  const auto pct = std::find(block.begin(), block.end(), "LWTEST_PCT=%LwTestDir%");
  ASSERT_NE(dir, block.end());
  ASSERT_NE(pct, block.end());
  EXPECT_LT(dir, pct);  // set in this order, appended in this order
}

// One variable by name, as getenv matches: POSIX names are case-sensitive
// (unlike the %NAME% expansion, which follows Windows).
TEST_F(PosixEnvironmentTest, VariableMatchesTheNameExactly) {
  EXPECT_EQ(env->Variable("LwTestDir"), "C:\\dir");
  EXPECT_EQ(env->Variable("LWTESTDIR"), std::nullopt);
  EXPECT_EQ(env->Variable("LWTEST_NOT_SET"), std::nullopt);
}

TEST_F(PosixEnvironmentTest, UpperCaseMapChangesOnlyAsciiLetters) {
  const auto map = env->UpperCaseMap();
  for (int b = 0; b < 256; ++b) {
    const int expected = (b >= 'a' && b <= 'z') ? b - 32 : b;
    EXPECT_EQ(map[b], expected) << b;
  }
}

}  // namespace
}  // namespace lw
