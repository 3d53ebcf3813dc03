#include <stdlib.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

#include "platform/environment.h"
#include "platform/environment_cases.h"
#include "platform/system_parts.h"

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

TEST_F(PosixEnvironmentTest, BlockHoldsTheVariablesInEnvironOrder) {
  const auto block = env->Block();
  const auto dir = std::find(block.begin(), block.end(), "LwTestDir=C:\\dir");
  const auto pct = std::find(block.begin(), block.end(), "LWTEST_PCT=%LwTestDir%");
  ASSERT_NE(dir, block.end());
  ASSERT_NE(pct, block.end());
  EXPECT_LT(dir, pct);  // set in this order, appended in this order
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
