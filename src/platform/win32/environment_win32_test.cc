#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

#include "platform/environment.h"
#include "platform/system_parts.h"
#include "support/environment_cases.h"

namespace lw {
namespace {

class Win32EnvironmentTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const auto& v : kEnvironmentForTest) SetEnvironmentVariableA(v.name, v.value);
  }
  void TearDown() override {
    for (const auto& v : kEnvironmentForTest) SetEnvironmentVariableA(v.name, nullptr);
  }
  std::unique_ptr<Environment> env{NewSystemEnvironment()};
};

TEST_F(Win32EnvironmentTest, ExpandsTheSharedCases) {
  for (const ExpansionCase& c : kExpansionCases) {
    EXPECT_EQ(env->ExpandVariables(c.text), std::string(c.expected)) << c.text;
  }
}

TEST_F(Win32EnvironmentTest, ExpandsLongValuesWhole) {
  const std::string big(5000, 'q');
  SetEnvironmentVariableA("LWTEST_BIG", big.c_str());
  EXPECT_EQ(env->ExpandVariables("<%LWTEST_BIG%>"), "<" + big + ">");
  SetEnvironmentVariableA("LWTEST_BIG", nullptr);
}

TEST_F(Win32EnvironmentTest, BlockHoldsTheVariables) {
  const auto block = env->Block();
  EXPECT_NE(std::find(block.begin(), block.end(), "LwTestDir=C:\\dir"), block.end());
  EXPECT_NE(std::find(block.begin(), block.end(), "LWTEST_PCT=%LwTestDir%"), block.end());
}

// One variable by name, as the system matches: without regard to case.
TEST_F(Win32EnvironmentTest, VariableMatchesTheNameWithoutRegardToCase) {
  EXPECT_EQ(env->Variable("LwTestDir"), "C:\\dir");
  EXPECT_EQ(env->Variable("LWTESTDIR"), "C:\\dir");
  EXPECT_EQ(env->Variable("LWTEST_NOT_SET"), std::nullopt);
}

TEST_F(Win32EnvironmentTest, UpperCaseMapFollowsTheAnsiCodePage) {
  const auto map = env->UpperCaseMap();
  EXPECT_EQ(map[0], 0);
  EXPECT_EQ(map['a'], 'A');
  EXPECT_EQ(map['Z'], 'Z');
  EXPECT_EQ(map['#'], '#');
  if (GetACP() == 1252) {
    // As measured under Wine with code page 1252: 60 bytes change.
    int changed = 0;
    for (int b = 0; b < 256; ++b) changed += map[b] != b;
    EXPECT_EQ(changed, 60);
    EXPECT_EQ(map[0xE4], 0xC4);  // a umlaut
    EXPECT_EQ(map[0xFF], 0x9F);  // y diaeresis
    EXPECT_EQ(map[0xDF], 0xDF);  // sharp s has no capital here
    EXPECT_EQ(map[0xF7], 0xF7);  // the division sign is no letter
  }
}

}  // namespace
}  // namespace lw
