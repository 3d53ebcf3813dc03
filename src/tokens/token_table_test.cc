#include "tokens/token_table.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tokens/random.h"

namespace lw {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

std::vector<std::string> Entries(const TokenTable& t) {
  std::vector<std::string> out;
  for (int i = 0; i < t.Count(); ++i) out.push_back(t.Entry(i));
  return out;
}

// Pairs of entries added in the wrong order must come out in the right one.
TEST(TokenTableTest, OrdersByUpperCasedBytes) {
  struct Case {
    const char* first;
    const char* second;
  };
  const Case cases[] = {
      {"#HOUR#=9", "#HOUR24#=09"},            // closing "#" before a digit
      {"#TIME24#=9:05:03", "#TIMECODE#=90503007"},  // digit before a letter
      {"#PRINTER10#=x", "#PRINTER2#=y"},      // digits compare one by one
      {"#DATE#=1/5/2002", "#DAY#=05"},
      {"#a#=lower", "#B#=upper"},             // case does not decide the order
      {"#CLIPBOARD#=", "#COMPUTER#=VM"},
  };
  for (const Case& c : cases) {
    TokenTable t;
    t.Add(c.second);
    t.Add(c.first);
    EXPECT_THAT(Entries(t), ElementsAre(c.first, c.second)) << c.first << " / " << c.second;
  }
}

TEST(TokenTableTest, BisectionKeepsAManyEntryTableSorted) {
  // Added in a scrambled order; the result must equal the expected order.
  const std::vector<std::string> sorted = {
      "#AMPM#=AM",  "#DATE#=1/5/2002", "#DATECODE#=20020105", "#DAY#=05",
      "#DAYOFWEEK#=SATURDAY", "#HOUR#=9", "#HOUR24#=09", "#MINUTE#=05",
      "#MONTH#=01", "#MONTHNAME#=JANUARY", "#SECOND#=03", "#TIME#=9:05:03 AM",
      "#TIME24#=9:05:03", "#TIMECODE#=90503007", "#TIMESTAMP#=1/5/2002 9:05:03 AM",
      "#YEAR#=2002"};
  const int order[] = {7, 2, 15, 0, 11, 4, 9, 13, 1, 6, 14, 3, 10, 5, 12, 8};
  TokenTable t;
  for (int i : order) t.Add(sorted[static_cast<size_t>(i)]);
  EXPECT_THAT(Entries(t), ElementsAreArray(sorted));
}

TEST(TokenTableTest, EqualEntriesIgnoringCaseAreAddedOnce) {
  TokenTable t;
  t.Add("#USER#=root");
  t.Add("#USER#=root");
  t.Add("#user#=ROOT");
  EXPECT_THAT(Entries(t), ElementsAre("#USER#=root"));
  // Same name, other value: a different entry, so both stay.
  t.Add("#USER#=admin");
  EXPECT_THAT(Entries(t), ElementsAre("#USER#=admin", "#USER#=root"));
}

TEST(TokenTableTest, NameAndValueSplitAtTheFirstEquals) {
  TokenTable t;
  t.Add("#CLIPBOARD#=");
  t.Add("#ARGS#=a=b=c");
  t.Add("NOEQUALS");
  ASSERT_EQ(t.Count(), 3);
  EXPECT_EQ(t.NameAt(0), "#ARGS#");
  EXPECT_EQ(t.ValueAt(0), "a=b=c");
  EXPECT_EQ(t.NameAt(1), "#CLIPBOARD#");
  EXPECT_EQ(t.ValueAt(1), "");
  EXPECT_EQ(t.NameAt(2), "");
  EXPECT_EQ(t.ValueAt(2), "NOEQUALS");
  EXPECT_EQ(TokenValueAt({"%PATH%=/bin:/usr/bin", "X"}, 0), "/bin:/usr/bin");
  EXPECT_EQ(TokenValueAt({"%PATH%=/bin:/usr/bin", "X"}, 1), "X");
}

TEST(TokenTableTest, SuspendedOrderAppendsAndResumeSortsAgain) {
  TokenTable t;
  t.Add("#B#=1");
  t.SuspendOrder();
  t.Add("#C#=3");
  t.Add("#A#=2");
  EXPECT_THAT(Entries(t), ElementsAre("#B#=1", "#C#=3", "#A#=2"));
  t.ResumeOrder();
  EXPECT_THAT(Entries(t), ElementsAre("#A#=2", "#B#=1", "#C#=3"));
  t.Add("#AA#=4");
  EXPECT_THAT(Entries(t), ElementsAre("#A#=2", "#AA#=4", "#B#=1", "#C#=3"));
}

TEST(TokenTableTest, SetValueReplacesAddsOrRemovesByName) {
  TokenTable t;
  t.Add("#HOUR#=9");
  t.Add("#HOUR24#=09");
  t.Add("#MINUTE#=05");
  t.SuspendOrder();
  t.SetValue("#hour24#", "10");   // found case-insensitively, spelt as passed
  t.SetValue("#MINUTE#", "");     // an empty value removes
  t.SetValue("#SECOND#", "07");   // missing: added
  t.SetValue("#NOTHERE#", "");    // missing and empty: nothing
  EXPECT_THAT(Entries(t), ElementsAre("#HOUR#=9", "#hour24#=10", "#SECOND#=07"));
  // Only the name part counts: "#HOUR#" must not match "#HOUR24#".
  t.SetValue("#HOUR#", "1");
  t.ResumeOrder();
  EXPECT_THAT(Entries(t), ElementsAre("#HOUR#=1", "#hour24#=10", "#SECOND#=07"));
}

TEST(RandomTest, LinearCongruentialSequence) {
  // From seed 1: 134775814, then 134775814 * 134775813 + 1 mod 2^32, ...
  RandomGenerator random(1);
  EXPECT_EQ(random.Below(10), 0u);
  EXPECT_EQ(random.Below(1000), 861u);
  EXPECT_EQ(random.Below(0xFFFFFFFFu), 870078619u);
  random.Seed(1);
  EXPECT_EQ(random.Below(10), 0u);  // the seed restarts the sequence
  EXPECT_EQ(random.Below(0), 0u);
}

}  // namespace
}  // namespace lw
