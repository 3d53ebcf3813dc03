/*
 * Runs the token provider on in-memory platform fakes and checks the name and value pairs it
 * leaves in a token table. A test sets facts on a fake, runs all groups through AddSystemTokens,
 * and looks values up in a map copied from the table. Tests of one scenario use the fixture's
 * long-lived provider, whose printer list survives from one build to the next, while tests that
 * loop over cases make a new platform and provider per case so that nothing carries over. The
 * fakes also count calls and add up slept time, which lets tests check how often a fact is asked
 * and how long a wait lasts.
 */
#include "tokens/system_tokens.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "common/errors.h"
#include "platform/fake/fake_platform.h"
#include "tokens/random.h"
#include "tokens/token_table.h"

namespace lw {
namespace {

// Copies the table into a map for lookup by name. A name that occurred twice would leave one entry
// with the later value, so the map's size counts distinct names.
std::map<std::string, std::string> Entries(const TokenTable& table) {
  std::map<std::string, std::string> entries;
  for (int i = 0; i < table.Count(); ++i) entries[table.NameAt(i)] = table.ValueAt(i);
  return entries;
}

// The entries a fresh provider adds on the fakes of `p`.
std::map<std::string, std::string> BuildOn(FakePlatform& p) {
  // The seed is 0, so the draws repeat from call to call: the first state is 0 * 134775813 + 1 =
  // 1, and 1 * 1000000 shifted right by 32 gives "0" for #RANDOM1#.
  RandomGenerator random;
  TokenTable table;
  // The provider is a temporary that dies with this statement, so its printer list and selected
  // default printer cannot reach the next case.
  SystemTokens(p.machine, p.printers, p.registry, p.clock, random).AddSystemTokens(table);
  return Entries(table);
}

// The framework constructs a new fixture for each test, so the printer list the provider keeps is
// shared by the builds of one test but not between tests.
class SystemTokensTest : public ::testing::Test {
 protected:
  // The entries the test's provider adds; it keeps its printer list between
  // calls, as it does for one start of the engine.
  std::map<std::string, std::string> Build() {
    // The table is new in each call while the provider stays, so a second build shows which facts
    // are asked again and which are remembered.
    TokenTable table;
    provider.AddSystemTokens(table);
    return Entries(table);
  }

  // Members are initialized in the order declared. The platform has to come before the references
  // into it, and both it and the generator before the provider, which keeps references to them.
  FakePlatform fake;
  FakeMachineFacts& facts = fake.machine;
  FakePrinterFacts& printers = fake.printers;
  FakeRegistryFacts& registry = fake.registry;
  RandomGenerator random;
  SystemTokens provider{fake.machine, fake.printers, fake.registry, fake.clock, random};
};

TEST_F(SystemTokensTest, AddsAll47EntriesEvenWhenEmpty) {
  auto entries = Build();
  // The sum is 21 drives, 9 printer entries, 4 folders, 3 random numbers, 3 lock keys, 2
  // registered names, and one each for clipboard, computer, domain, user and IP address.
  EXPECT_EQ(entries.size(), 47u);
  for (const char* name : {"#CDROM1#", "#CLIPBOARD#", "#DEFPRINTER#", "#PRINTER7#", "#HDD8#",
                           "#NETDRV10#", "#RANDOM3#", "#REGCOMPANY#", "#REGOWNER#", "#CAPSLOCK#"}) {
    EXPECT_TRUE(entries.count(name)) << name;
  }
}

// --- drives ---------------------------------------------------------------

TEST_F(SystemTokensTest, DrivesAreNumberedPerTypeInLetterOrderWithoutGaps) {
  // The letters leave gaps and mix in types that have no token. Fixed drives C, E and Z must still
  // become numbers 1, 2 and 3, because the count rises only on a letter of the wanted type.
  facts.drive_types = {{'A', kDriveRemovable}, {'C', kDriveFixed},   {'D', kDriveCdRom},
                       {'E', kDriveFixed},     {'F', kDriveRemote},  {'G', kDriveRamDisk},
                       {'H', kDriveRemote},    {'I', kDriveUnknown}, {'Z', kDriveFixed}};
  auto e = Build();
  const std::map<std::string, std::string> expected = {
      {"#CDROM1#", "D:"}, {"#CDROM2#", ""},    {"#CDROM3#", ""},   {"#HDD1#", "C:"},
      {"#HDD2#", "E:"},   {"#HDD3#", "Z:"},    {"#HDD4#", ""},     {"#HDD8#", ""},
      {"#NETDRV1#", "F:"}, {"#NETDRV2#", "H:"}, {"#NETDRV3#", ""}, {"#NETDRV10#", ""}};
  for (const auto& [name, value] : expected) EXPECT_EQ(e[name], value) << name;
  // One question per letter for all 21 drive tokens, not one per token.
  EXPECT_LE(facts.calls["DriveTypeOf"], 26);
}

TEST_F(SystemTokensTest, DriveScanErrorGivesErrorOnlyToScansThatReachIt) {
  facts.drive_types = {{'C', kDriveFixed}, {'D', kDriveCdRom}};
  // Letters before E answer normally. The #CDROM2# scan is the first to reach E, and the drive
  // memo records the error there, so later scans such as #HDD2# raise at E without asking again.
  facts.throw_from = {"DriveTypeOf:E"};
  auto e = Build();
  EXPECT_EQ(e["#HDD1#"], "C:");  // found before the failing letter
  EXPECT_EQ(e["#HDD2#"], "Error");
  EXPECT_EQ(e["#CDROM1#"], "D:");
  EXPECT_EQ(e["#CDROM2#"], "Error");
  EXPECT_EQ(e["#NETDRV1#"], "Error");
  EXPECT_EQ(e["#NETDRV2#"], "Error");
}

TEST(NthDriveOfTypeTest, CountsFromOneAndNeverMatchesNumberZero) {
  FakePlatform fake;
  fake.machine.drive_types = {{'C', kDriveFixed}};
  RandomGenerator random;
  SystemTokens provider(fake.machine, fake.printers, fake.registry, fake.clock, random);
  // This calls the scan outside AddDriveTokens, so the drive memo is off and each letter is asked
  // directly.
  EXPECT_EQ(provider.NthDriveOfType(kDriveFixed, 1), "C:");
  // The count is raised before it is compared, so the first match compares 1 with 0 and no later
  // match can equal zero or a negative number.
  EXPECT_EQ(provider.NthDriveOfType(kDriveFixed, 0), "");
  EXPECT_EQ(provider.NthDriveOfType(kDriveFixed, -1), "");
}

// --- clipboard ------------------------------------------------------------

TEST_F(SystemTokensTest, ClipboardTextIsTakenWholeWithLineBreaks) {
  facts.clipboard_reads = {{ClipboardRead::Status::kText, "first\r\nsecond"}};
  EXPECT_EQ(Build()["#CLIPBOARD#"], "first\r\nsecond");
  // Text on the first read returns before the loop reaches its sleep.
  EXPECT_EQ(fake.clock.slept_ms, 0);
}

TEST_F(SystemTokensTest, ClipboardWithoutTextIsEmpty) {
  facts.clipboard_reads = {{ClipboardRead::Status::kNoText, ""}};
  auto e = Build();
  // Indexing a map with a missing name inserts an empty value, so the token's presence has to be
  // established before its emptiness means anything.
  ASSERT_TRUE(e.count("#CLIPBOARD#"));
  EXPECT_EQ(e["#CLIPBOARD#"], "");
  // Having no text is a final answer; only a busy clipboard is read again.
  EXPECT_EQ(facts.calls["ClipboardText"], 1);
}

TEST_F(SystemTokensTest, BusyClipboardIsTriedAgainUntilItIsFree) {
  facts.clipboard_reads = {{ClipboardRead::Status::kBusy, ""},
                           {ClipboardRead::Status::kBusy, ""},
                           {ClipboardRead::Status::kText, "late"}};
  EXPECT_EQ(Build()["#CLIPBOARD#"], "late");
  EXPECT_EQ(facts.calls["ClipboardText"], 3);
  // Three reads have two waits between them, 2 * 100 ms.
  EXPECT_EQ(fake.clock.slept_ms, 200);
}

TEST_F(SystemTokensTest, ClipboardHeldOpenForGoodGivesEmptyValueAndTheRunGoesOn) {
  facts.clipboard_reads = {{ClipboardRead::Status::kBusy, ""}};
  // Declared outside the macro, which runs its statement in a block of its own; the entries are
  // needed afterwards.
  std::map<std::string, std::string> e;
  ASSERT_NO_THROW(e = Build());
  EXPECT_EQ(e["#CLIPBOARD#"], "");
  EXPECT_EQ(e.size(), 47u);
  // A few attempts over about half a second, no more.
  EXPECT_GE(facts.calls["ClipboardText"], 3);
  // When each read is busy, the loop makes 6 attempts and sleeps after the first 5, which is 500
  // ms. The bounds leave room to tune the attempts or the delay without letting the wait vanish or
  // grow long.
  EXPECT_GE(fake.clock.slept_ms, 300);
  EXPECT_LE(fake.clock.slept_ms, 700);
}

// --- names ----------------------------------------------------------------

TEST_F(SystemTokensTest, ComputerNameFailureEscapesAndEndsTheProvider) {
  facts.computer_name = NameRead{false, "", 111, "The file name is too long."};
  TokenTable table;
  try {
    provider.AddSystemTokens(table);
    FAIL() << "no error escaped";
  } catch (const EOSError& e) {
    // Looks only for the error code, so the wording around it in the message may change.
    EXPECT_NE(std::string(e.what()).find("111"), std::string::npos);
  }
  // The table outlives the exception and keeps what was added before it; nothing is rolled back.
  auto e = Entries(table);
  EXPECT_TRUE(e.count("#CLIPBOARD#"));  // added before the failing step
  EXPECT_FALSE(e.count("#COMPUTERNAME#"));
  EXPECT_FALSE(e.count("#USERNAME#"));  // later steps are not added
}

TEST_F(SystemTokensTest, DomainAndUserName) {
  struct Case {
    const char* what;
    std::optional<std::string> user;
    std::map<std::string, std::string> domains;
    const char* domain;
    const char* user_value;
  };
  // In the last case the domain map has an entry for the empty name. A lookup made with an empty
  // user would therefore return "CORP", so the expected empty value shows that DomainValue stops
  // before the lookup when there is no user name.
  const Case cases[] = {
      {"lookup succeeds", "alice", {{"alice", "CORP"}}, "CORP", "alice"},
      {"lookup fails", "alice", {}, "", "alice"},
      {"user name cannot be read", std::nullopt, {{"", "CORP"}}, "", ""},
  };
  for (const Case& c : cases) {
    FakePlatform local;
    local.machine.user_name = c.user;
    local.machine.account_domains = c.domains;
    auto e = BuildOn(local);
    EXPECT_EQ(e["#DOMAIN#"], c.domain) << c.what;
    EXPECT_EQ(e["#USERNAME#"], c.user_value) << c.what;
  }
}

// --- folders of the process ---------------------------------------------

TEST_F(SystemTokensTest, CurrentAndProgramFolderWithTheirDrives) {
  struct Case {
    std::string current, module;
    std::string current_dir, current_drive, exec_dir, exec_drive;
  };
  // The current folder is passed on as it stands, while the program folder keeps its final
  // backslash. For a program directly on a share, the drive is the whole server and share pair. A
  // bare file name has neither folder nor drive.
  const Case cases[] = {
      {"C:\\", "C:\\LWBUILD.EXE", "C:\\", "C:", "C:\\", "C:"},
      {"D:\\Jobs\\Today", "E:\\Tools\\bin\\LWBUILD.EXE", "D:\\Jobs\\Today", "D:",
       "E:\\Tools\\bin\\", "E:"},
      {"\\\\srv\\share\\jobs", "\\\\srv\\tools\\LWBUILD.EXE", "\\\\srv\\share\\jobs",
       "\\\\srv\\share", "\\\\srv\\tools\\", "\\\\srv\\tools"},
      {"", "LWBUILD.EXE", "", "", "", ""},
  };
  for (const Case& c : cases) {
    FakePlatform local;
    local.machine.current_directory = c.current;
    local.machine.module_path = c.module;
    auto e = BuildOn(local);
    EXPECT_EQ(e["#CURRENTDIR#"], c.current_dir) << c.current;
    EXPECT_EQ(e["#CURRENTDRIVE#"], c.current_drive) << c.current;
    EXPECT_EQ(e["#EXECDIR#"], c.exec_dir) << c.module;
    EXPECT_EQ(e["#EXECDRIVE#"], c.exec_drive) << c.module;
  }
}

TEST(DrivePartTest, Cases) {
  // In the long UNC path the search from index 2 finds the backslash at 8, the next search finds
  // the one at 14, and the first 14 characters are the result. When either backslash is missing,
  // the path is returned whole. Letter case is kept, and a single leading backslash is not a
  // drive.
  const std::pair<const char*, const char*> cases[] = {
      {"C:", "C:"},
      {"C:\\x", "C:"},
      {"c:x", "c:"},
      {"\\\\server\\share\\dir\\f", "\\\\server\\share"},
      {"\\\\server\\share", "\\\\server\\share"},
      {"\\\\server", "\\\\server"},
      {"\\dir", ""},
      {"/home/user", ""},
      {"", ""},
  };
  for (const auto& [path, drive] : cases) EXPECT_EQ(DrivePart(path), drive) << path;
}

// --- printers -------------------------------------------------------------

TEST_F(SystemTokensTest, NoPrinterGivesEmptyEntriesAndNoError) {
  // With no printers, selecting the default throws inside DefaultPrinterEntry, which turns the
  // error into an empty value.
  auto e = Build();
  EXPECT_EQ(e["#DEFPRINTER#"], "");
  for (int n = 0; n <= 7; ++n) {
    std::string name = "#PRINTER" + std::to_string(n) + "#";
    ASSERT_TRUE(e.count(name)) << name;
    EXPECT_EQ(e[name], "");
  }
}

TEST_F(SystemTokensTest, PrinterTokensCountFromZeroAndStopAtTheListEnd) {
  printers.names = {"Laser", "Ink", "PDF"};
  auto e = Build();
  EXPECT_EQ(e["#PRINTER0#"], "Laser");
  EXPECT_EQ(e["#PRINTER2#"], "PDF");
  EXPECT_EQ(e["#PRINTER3#"], "");
  EXPECT_EQ(e["#PRINTER7#"], "");
  // A negative index must be refused before the cast to size_t, which would turn it into a huge
  // one.
  EXPECT_EQ(provider.PrinterAtIndex(-1), "");
}

TEST_F(SystemTokensTest, TenPrintersLeaveTheLastTwoWithoutToken) {
  for (int i = 0; i < 10; ++i) printers.names.push_back("P" + std::to_string(i));
  auto e = Build();
  EXPECT_EQ(e["#PRINTER7#"], "P7");
  EXPECT_FALSE(e.count("#PRINTER8#"));
  EXPECT_EQ(provider.PrinterAtIndex(9), "P9");  // still in the list, just without a token
}

TEST_F(SystemTokensTest, DefaultPrinter) {
  struct Case {
    const char* what;
    std::optional<std::string> enumerated;
    std::string profile;
    const char* expected;
  };
  // An enumerated default wins over the profile even if it is not in the list, as with "Gone". The
  // profile value is cut at its first comma, or taken whole when it has none. An empty name
  // matches no entry, so no printer is selected.
  const Case cases[] = {
      {"from the default enumeration", "Ink", "Laser,winspool,LPT1:", "Ink"},
      {"from the profile when the enumeration has none", std::nullopt, "Laser,winspool,LPT1:",
       "Laser"},
      {"profile value without commas", std::nullopt, "PDF", "PDF"},
      {"not in the list", "Gone", "", ""},
      {"case counts", "laser", "", ""},
      {"no default at all", std::nullopt, "", ""},
  };
  for (const Case& c : cases) {
    FakePlatform local;
    local.printers.names = {"Laser", "Ink", "PDF"};
    local.printers.enumerated_default = c.enumerated;
    local.printers.profile_device = c.profile;
    EXPECT_EQ(BuildOn(local)["#DEFPRINTER#"], c.expected) << c.what;
  }
}

TEST_F(SystemTokensTest, NinetyFivePrinterListHasOneEntryPerPort) {
  facts.nt_family = false;
  // HP yields three entries with the blanks after the commas dropped, Fax yields one, and Idle,
  // having no port, yields none. The list therefore ends after index 3.
  printers.ports = {{"HP", "LPT1:,  FILE:, COM1:"}, {"Fax", "FAX:"}, {"Idle", ""}};
  printers.names = {"never used on this family"};
  printers.enumerated_default = "HP";
  auto e = Build();
  EXPECT_EQ(e["#PRINTER0#"], "HP on LPT1:");
  EXPECT_EQ(e["#PRINTER1#"], "HP on FILE:");
  EXPECT_EQ(e["#PRINTER2#"], "HP on COM1:");
  EXPECT_EQ(e["#PRINTER3#"], "Fax on FAX:");
  EXPECT_EQ(e["#PRINTER4#"], "");
  // The default printer is matched by its name: its first entry.
  EXPECT_EQ(e["#DEFPRINTER#"], "HP on LPT1:");
  EXPECT_EQ(printers.calls["PrinterNames"], 0);
}

TEST_F(SystemTokensTest, PrinterListIsReadOnceAndKept) {
  printers.names = {"Laser"};
  printers.enumerated_default = "Laser";
  // Run for its effect: it loads the printer list and selects the default before the names change.
  Build();
  printers.names = {"Other"};
  auto e = Build();
  EXPECT_EQ(e["#PRINTER0#"], "Laser");
  EXPECT_EQ(printers.calls["PrinterNames"], 1);
}

TEST_F(SystemTokensTest, PrinterEnumerationErrorGivesEmptyEntries) {
  // The list counts as loaded only after a complete read, so a failed read is not remembered. Each
  // printer token tries again and handles the error by itself.
  printers.throw_from = {"PrinterNames"};
  std::map<std::string, std::string> e;
  ASSERT_NO_THROW(e = Build());
  EXPECT_EQ(e["#DEFPRINTER#"], "");
  EXPECT_EQ(e["#PRINTER0#"], "");
}

// --- IP address -----------------------------------------------------------

TEST_F(SystemTokensTest, IpAddressFallbacks) {
  using S = HostLookup::Status;
  const std::pair<HostLookup, const char*> cases[] = {
      {{S::kAddress, "192.0.2.2"}, "192.0.2.2"},
      {{S::kNoStack, ""}, ""},
      {{S::kNoEntry, ""}, ""},
      {{S::kNoAddress, ""}, "0.0.0.0"},
      {{S::kError, ""}, "0.0.0.0"},
  };
  for (const auto& [lookup, expected] : cases) {
    FakePlatform local;
    local.machine.host_lookup = lookup;
    EXPECT_EQ(BuildOn(local)["#IPADDRESS#"], expected) << static_cast<int>(lookup.status);
  }
  // A thrown error must end in the same fallback as the error status.
  facts.throw_from = {"HostIpv4Address"};
  EXPECT_EQ(Build()["#IPADDRESS#"], "0.0.0.0");
}

// --- random numbers ---------------------------------------------------------

TEST_F(SystemTokensTest, RandomNumbersAreThreeDrawsInRange) {
  // A second generator with the same seed runs in step with the provider's, so the expected values
  // need not be written out. The draws must happen in token order, since each one moves the state
  // on.
  RandomGenerator expected(4711);
  const uint32_t first = expected.Below(1000000), second = expected.Below(1000000),
                 third = expected.Below(1000000);
  // The provider holds a reference to this generator, so seeding it after the provider was
  // constructed still takes effect.
  random.Seed(4711);
  auto e = Build();
  EXPECT_EQ(e["#RANDOM1#"], std::to_string(first));
  EXPECT_EQ(e["#RANDOM2#"], std::to_string(second));
  EXPECT_EQ(e["#RANDOM3#"], std::to_string(third));
  EXPECT_NE(first, second);
}

// --- registry -------------------------------------------------------------

TEST_F(SystemTokensTest, RegisteredNamesComeFromTheFamilysKeyAndOnlyFromText) {
  const std::string nt = "Software\\Microsoft\\Windows NT\\CurrentVersion";
  const std::string w9x = "Software\\Microsoft\\Windows\\CurrentVersion";
  using K = RegistryValue::Kind;
  registry.values[{nt, "RegisteredOrganization"}] = {K::kText, "%Corp% Ltd"};
  // The text is not empty here, so the empty token below shows that the value's kind decides, not
  // its content.
  registry.values[{nt, "RegisteredOwner"}] = {K::kOther, "\x2a"};  // stored as a number
  registry.values[{w9x, "RegisteredOrganization"}] = {K::kText, "Old Corp"};
  registry.values[{w9x, "RegisteredOwner"}] = {K::kText, "Old Owner"};
  auto e = Build();
  EXPECT_EQ(e["#REGCOMPANY#"], "%Corp% Ltd");  // as stored, not expanded
  EXPECT_EQ(e["#REGOWNER#"], "");

  // The same provider is used again: the Windows family is asked at each registry read, so the
  // switch changes the key at once.
  facts.nt_family = false;
  e = Build();
  EXPECT_EQ(e["#REGCOMPANY#"], "Old Corp");
  EXPECT_EQ(e["#REGOWNER#"], "Old Owner");
}

// --- lock keys ------------------------------------------------------------

TEST_F(SystemTokensTest, LockKeysFollowTheToggleBitNotTheKeyDown) {
  // 0x7F and 0xFE separate the bits: the first has all but the high bit and is on, the second has
  // all but the low bit and is off.
  const std::pair<uint8_t, const char*> cases[] = {
      {0x00, "OFF"}, {0x01, "ON"}, {0x80, "OFF"}, {0x81, "ON"}, {0x7F, "ON"}, {0xFE, "OFF"}};
  for (const auto& [state, expected] : cases) {
    FakePlatform local;
    local.machine.keyboard = std::array<uint8_t, 256>{};
    (*local.machine.keyboard)[144] = state;  // VK_NUMLOCK
    EXPECT_EQ(BuildOn(local)["#NUMLOCK#"], expected) << int(state);
  }
}

TEST_F(SystemTokensTest, EachLockKeyReadsItsOwnEntry) {
  // Num Lock's entry stays zero, so a token that read a neighbour's entry would show the wrong
  // state.
  facts.keyboard = std::array<uint8_t, 256>{};
  (*facts.keyboard)[20] = 1;  // VK_CAPITAL
  (*facts.keyboard)[145] = 1; // VK_SCROLL
  auto e = Build();
  EXPECT_EQ(e["#CAPSLOCK#"], "ON");
  EXPECT_EQ(e["#SCROLLLOCK#"], "ON");
  EXPECT_EQ(e["#NUMLOCK#"], "OFF");
  EXPECT_EQ(facts.calls["KeyboardState"], 3);  // afresh for each key

  facts.keyboard.reset();  // the state cannot be read
  e = Build();
  // Caps Lock was on in the build before, so "OFF" also shows that no earlier state is kept.
  EXPECT_EQ(e["#CAPSLOCK#"], "OFF");
  EXPECT_EQ(e["#NUMLOCK#"], "OFF");
}

}  // namespace
}  // namespace lw
