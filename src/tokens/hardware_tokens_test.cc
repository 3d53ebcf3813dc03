#include "tokens/hardware_tokens.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "platform/fake/fake_platform.h"
#include "tokens/providers.h"
#include "tokens/token_table.h"

namespace lw {
namespace {

std::map<std::string, std::string> Entries(const TokenTable& table) {
  std::map<std::string, std::string> entries;
  for (int i = 0; i < table.Count(); ++i) entries[table.NameAt(i)] = table.ValueAt(i);
  return entries;
}

AdapterAddress Mac(uint8_t a, uint8_t b, uint8_t c, uint8_t d, uint8_t e, uint8_t f) {
  return AdapterAddress{a, b, c, d, e, f};
}

TEST(FormatAdapterAddressTest, SixCapitalHexPairs) {
  EXPECT_EQ(FormatAdapterAddress(Mac(0x00, 0x0c, 0x29, 0x3a, 0x4b, 0xfe)), "00-0C-29-3A-4B-FE");
  EXPECT_EQ(FormatAdapterAddress(Mac(0xff, 0xff, 0xff, 0xff, 0xff, 0xff)), "FF-FF-FF-FF-FF-FF");
}

TEST(AdapterTokensTest, MarkingSortingAndNumbering) {
  const AdapterAddress zero = Mac(0, 0, 0, 0, 0, 0);
  const AdapterAddress a = Mac(0x00, 0x0C, 0x29, 0x00, 0x00, 0x01);
  const AdapterAddress b = Mac(0x02, 0xFC, 0x00, 0x00, 0x00, 0x01);
  const AdapterAddress c = Mac(0x0A, 0x00, 0x00, 0x00, 0x00, 0x09);
  const AdapterAddress d = Mac(0xAA, 0x00, 0x00, 0x00, 0x00, 0x00);
  const AdapterAddress e = Mac(0x3C, 0x00, 0x00, 0x00, 0x00, 0x00);
  const AdapterAddress starts18 = Mac(0x18, 0x00, 0x00, 0x00, 0x00, 0x05);
  struct Case {
    const char* what;
    std::optional<std::vector<AdapterAddress>> reported;
    std::vector<std::string> expected;  // #MACADDRESS1#, 2, 3 in order; absent after
    bool any_token;
  };
  const Case cases[] = {
      {"no NetBIOS", std::nullopt, {}, false},
      {"no adapter answered", std::vector<AdapterAddress>{}, {}, false},
      {"a single zero address is taken as it is", std::vector{zero},
       {"00-00-00-00-00-00"}, true},
      {"a single 18 address is taken as it is", std::vector{starts18},
       {"18-00-00-00-00-05"}, true},
      {"zero address beside another", std::vector{zero, b}, {"02-FC-00-00-00-01"}, true},
      {"one card on two LANAs", std::vector{b, b}, {"02-FC-00-00-00-01"}, true},
      {"repeats among others", std::vector{c, a, c, c, a}, {"00-0C-29-00-00-01", "0A-00-00-00-00-09"},
       true},
      {"18 dropped beside another", std::vector{starts18, a}, {"00-0C-29-00-00-01"}, true},
      {"five valid: the three lowest, sorted", std::vector{d, e, c, b, a},
       {"00-0C-29-00-00-01", "02-FC-00-00-00-01", "0A-00-00-00-00-09"}, true},
      {"all invalid: one empty token", std::vector{zero, zero, starts18}, {""}, true},
  };
  for (const Case& k : cases) {
    FakePlatform fake;
    fake.adapters.addresses = k.reported;
    TokenTable table;
    AddAdapterTokens(table, fake.adapters);
    auto entries = Entries(table);
    EXPECT_EQ(entries.size(), k.expected.size()) << k.what;
    for (size_t i = 0; i < k.expected.size(); ++i) {
      std::string name = "#MACADDRESS" + std::to_string(i + 1) + "#";
      ASSERT_TRUE(entries.count(name)) << k.what << " " << name;
      EXPECT_EQ(entries[name], k.expected[i]) << k.what << " " << name;
    }
    EXPECT_EQ(!entries.empty(), k.any_token) << k.what;
  }
}

TEST(AdapterTokensTest, AnErrorBeforeTheTokensAreAddedEscapes) {
  FakePlatform fake;
  fake.adapters.throw_from = {"AdapterAddresses"};
  TokenTable table;
  EXPECT_THROW(AddAdapterTokens(table, fake.adapters), std::exception);
}

TEST(DisplayTokensTest, ModeAndUnreadableSettings) {
  struct Case {
    std::optional<DisplayModeFacts> mode;
    const char *res, *freq, *depth;
  };
  const Case cases[] = {
      {DisplayModeFacts{1024, 768, 32, 60}, "1024x768", "60Hz", "32 bits"},
      {DisplayModeFacts{1280, 1024, 16, 1}, "1280x1024", "1Hz", "16 bits"},  // hardware default
      {DisplayModeFacts{800, 600, 8, 0}, "800x600", "0Hz", "8 bits"},
      {DisplayModeFacts{4294967295u, 1, 24, 75}, "4294967295x1", "75Hz", "24 bits"},
      {std::nullopt, "0x0", "0Hz", "0 bits"},
  };
  for (const Case& c : cases) {
    FakePlatform fake;
    fake.display.mode = c.mode;
    TokenTable table;
    AddDisplayTokens(table, fake.display);
    auto e = Entries(table);
    EXPECT_EQ(e.size(), 3u);
    EXPECT_EQ(e["#VIDEORES#"], c.res);
    EXPECT_EQ(e["#VIDFREQ#"], c.freq);
    EXPECT_EQ(e["#VIDDEPTH#"], c.depth);
  }
}

TEST(OsTokensTest, FactsAsTheyAreAndMissingFactsEmpty) {
  const OsDescription cases[] = {
      {"10.0", "19045", "Professional", "x64"},
      {"6.1", "7601", "Ultimate", "x86"},
      {"", "", "", ""},  // nothing said: the names are still there, empty
  };
  for (const OsDescription& d : cases) {
    FakePlatform fake;
    fake.os.description = d;
    TokenTable table;
    AddOsTokens(table, fake.os);
    auto e = Entries(table);
    EXPECT_EQ(e.size(), 4u);
    EXPECT_EQ(e["#OSVERSION#"], d.version);
    EXPECT_EQ(e["#OSBUILD#"], d.build);
    EXPECT_EQ(e["#OSEDITION#"], d.edition);
    EXPECT_EQ(e["#OSARCH#"], d.architecture);
  }
}

TEST(WmiTokensTest, ValuesFromTheirClassesAndProperties) {
  FakePlatform fake;
  fake.wmi.values[{"Win32_BIOS", "SerialNumber"}] = {"SN-1"};
  fake.wmi.values[{"Win32_BIOS", "Manufacturer"}] = {"Maker"};
  fake.wmi.values[{"Win32_ComputerSystem", "Model"}] = {"Box 9"};
  TokenTable table;
  AddWmiTokens(table, fake.wmi);
  auto e = Entries(table);
  EXPECT_EQ(e["#SERIALNUM#"], "SN-1");
  EXPECT_EQ(e["#MANUFACTURER#"], "Maker");
  EXPECT_EQ(e["#MODEL#"], "Box 9");
}

TEST(WmiTokensTest, NullEmptySetsLastObjectAndFailures) {
  using Values = std::vector<std::optional<std::string>>;
  struct Case {
    const char* what;
    std::optional<Values> values;  // nullopt: the query fails
    const char* expected;
  };
  const Case cases[] = {
      {"Null", Values{std::nullopt}, ""},
      {"empty set", Values{}, ""},
      {"the last object wins", Values{"first", "second"}, "second"},
      {"a last Null wins too", Values{"first", std::nullopt}, ""},
      {"a Null before a value", Values{std::nullopt, "later"}, "later"},
      {"query fails", std::nullopt, ""},
  };
  for (const Case& c : cases) {
    FakePlatform fake;
    if (c.values) fake.wmi.values[{"Win32_BIOS", "SerialNumber"}] = *c.values;
    TokenTable table;
    AddWmiTokens(table, fake.wmi);
    auto e = Entries(table);
    EXPECT_EQ(e.size(), 3u) << c.what;  // always all three
    EXPECT_EQ(e["#SERIALNUM#"], c.expected) << c.what;
  }
}

TEST(WmiTokensTest, AnErrorInsideTheQueryGivesAnEmptyValue) {
  FakePlatform fake;
  fake.wmi.values[{"Win32_BIOS", "Manufacturer"}] = {"Maker"};
  fake.wmi.throw_from = {"WmiPropertyValues:Win32_BIOS.SerialNumber"};
  TokenTable table;
  ASSERT_NO_THROW(AddWmiTokens(table, fake.wmi));
  auto e = Entries(table);
  EXPECT_EQ(e["#SERIALNUM#"], "");
  EXPECT_EQ(e["#MANUFACTURER#"], "Maker");
}

}  // namespace
}  // namespace lw
