#include "jobs/conditions.h"

#include <gtest/gtest.h>

namespace lw {
namespace {

TEST(WildcardMatchTest, StarsQuestionMarksAndLetterCase) {
  const struct {
    const char* pattern;
    const char* text;
    bool match;
  } cases[] = {
      {"LAB-*", "lab-pc07", true},    {"LAB-*", "OFFICE-1", false}, {"*", "", true},
      {"", "", true},                 {"", "x", false},             {"?", "", false},
      {"a?c", "ABC", true},           {"a?c", "ac", false},         {"*pc*", "LAB-PC07", true},
      {"*.example", "host.example", true}, {"a*b*c", "aXbYbZc", true}, {"a*b*c", "aXbYbZ", false},
      {"**", "anything", true},       {"*a", "bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb", false},
      {"\xe9*", "\xc9t\xe9", false},  // only a to z fold
  };
  for (const auto& c : cases) {
    EXPECT_EQ(WildcardMatch(c.pattern, c.text), c.match) << c.pattern << " ~ " << c.text;
  }
}

TEST(TextConditionTest, SplitsAtTheFirstOperatorAndTestsEveryPattern) {
  const struct {
    const char* value;
    bool parses;
    bool holds;
  } cases[] = {
      {"LAB-PC07=LAB-*", true, true},
      {"LAB-PC07=OFFICE-*;LAB-*", true, true},
      {"LAB-PC07!=OFFICE-*;LAB-*", true, false},
      {"SALES-1!=LAB-*", true, true},
      {"a!=b=c", true, true},    // "!=" comes first: the text is "a", the pattern "b=c"
      {"a=b!=c", true, false},   // "=" comes first: the pattern is "b!=c"
      {"=", true, true},         // an empty text matches the empty pattern
      {"x=", true, false},
      {"no operator", false, false},
  };
  for (const auto& c : cases) {
    std::optional<TextCondition> t = ParseTextCondition(c.value);
    ASSERT_EQ(t.has_value(), c.parses) << c.value;
    if (t) {
      EXPECT_EQ(TextConditionHolds(*t), c.holds) << c.value;
    }
  }
  const TextCondition t = *ParseTextCondition("#MODEL#!=Virtual*;;VMware*");
  EXPECT_EQ(t.text, "#MODEL#");
  EXPECT_TRUE(t.negated);
  EXPECT_EQ(t.patterns, (std::vector<std::string>{"Virtual*", "", "VMware*"}));
}

}  // namespace
}  // namespace lw
