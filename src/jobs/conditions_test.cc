#include "jobs/conditions.h"

#include <gtest/gtest.h>

#include "platform/group_facts.h"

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

// A domain member's token, as the account lookup names it.
const std::vector<GroupFact> kNamedGroups = {
    {"", "Everyone", "S-1-1-0"},
    {"BUILTIN", "Administrators", "S-1-5-32-544"},
    {"CORP", "Accounting", "S-1-5-21-1-2-3-1105"},
    {"CORP", "Domain Admins", "S-1-5-21-1-2-3-512"},
};

TEST(NamesAnyGroupTest, NamesDomainsLetterCaseWildcardsSidsAndLists) {
  const struct {
    const char* names;
    bool member;
  } cases[] = {
      {"Accounting", true},
      {"aCCOUNTING", true},
      {"Account", false},  // the whole name, not a part of it
      {"Sales", false},
      {"CORP\\Accounting", true},
      {"corp\\accounting", true},
      {"OTHER\\Accounting", false},
      {"BUILTIN\\Administrators", true},
      {"Acc*", true},
      {"Acc?unting", true},
      {"Acc?", false},
      {"C*g", false},  // a name alone is not compared with DOMAIN\NAME
      {"CORP\\*", true},
      {"*\\Everyone", true},  // no domain: "\Everyone"
      {"\\Everyone", true},
      {"domain admins", true},
      {"Sales;Accounting", true},
      {"Sales; Accounting ", true},  // the blanks around a name do not count
      {"Sales;;Marketing", false},
      {"", false},
      {" ; ", false},
      {"S-1-5-32-544", true},  // a named group by its SID
      {"s-1-5-32-544", true},
      {"S-1-5-21-*-512", true},
      {"S-1-5-32-545", false},
      {"S*", false},  // only a name beginning with "S-1-" meets the SIDs
      {"*", true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(NamesAnyGroup(c.names, kNamedGroups), c.member) << c.names;
  }
}

TEST(NamesAnyGroupTest, AGroupWithoutANameIsFoundByItsSidText) {
  const std::vector<GroupFact> orphaned = {{"", "", "S-1-5-21-9-9-9-4242"}};
  const struct {
    const char* names;
    bool member;
  } cases[] = {
      {"S-1-5-21-9-9-9-4242", true},
      {"S-1-5-21-*-4242", true},
      {"*-4242", true},
      {"*", true},
      {"S-1-5-21-9-9-9-4243", false},
      {"*\\*", false},
      {"Accounting", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(NamesAnyGroup(c.names, orphaned), c.member) << c.names;
  }
  EXPECT_FALSE(NamesAnyGroup("*", {}));
}

}  // namespace
}  // namespace lw
