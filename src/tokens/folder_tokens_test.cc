#include <gtest/gtest.h>

#include <map>
#include <stdexcept>
#include <string>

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

const char kKey[] = "Software\\Microsoft\\Windows\\CurrentVersion";

class FolderTokensTest : public ::testing::Test {
 protected:
  std::map<std::string, std::string> Build() {
    TokenTable table;
    AddFolderTokens(table, fake.folders, fake.registry);
    return Entries(table);
  }
  FakePlatform fake;
  FakeFolderFacts& folders = fake.folders;
  FakeRegistryFacts& registry = fake.registry;
};

TEST_F(FolderTokensTest, EachShellFolderTokenReadsItsCsidl) {
  const std::map<std::string, int> csidls = {
      {"#FAVORITES#", 6},        {"#FONTS#", 20},          {"#HISTORY#", 34},
      {"#DESKTOP#", 16},         {"#COOKIES#", 33},        {"#SENDTO#", 9},
      {"#RECENT#", 8},           {"#STARTMENU#", 11},      {"#STARTUP#", 7},
      {"#PERSONAL#", 5},         {"#COMMONDESKTOP#", 25},  {"#COMMONFAVORITES#", 31},
      {"#COMMONSTARTMENU#", 22}, {"#COMMONSTARTUP#", 24},  {"#PROGRAMS#", 2},
      {"#APPDATA#", 26},         {"#CACHE#", 32}};
  for (int csidl = 0; csidl < 64; ++csidl) {
    folders.shell_folders[csidl] = "C:\\F" + std::to_string(csidl);
  }
  auto e = Build();
  EXPECT_EQ(e.size(), 22u);
  for (const auto& [token, csidl] : csidls) {
    EXPECT_EQ(e[token], "C:\\F" + std::to_string(csidl)) << token;
  }
  EXPECT_EQ(folders.calls["ShellFolderPath"], 17);
}

TEST_F(FolderTokensTest, SystemFoldersAndMissingFolders) {
  folders.windows_folder = "C:\\WINNT";
  folders.system_folder = "C:\\WINNT\\system32";
  auto e = Build();
  EXPECT_EQ(e["#WINDIR#"], "C:\\WINNT");
  EXPECT_EQ(e["#WINSYSDIR#"], "C:\\WINNT\\system32");
  // No shell folder is known to the fake: every entry is there, empty.
  ASSERT_TRUE(e.count("#FONTS#"));
  EXPECT_EQ(e["#FONTS#"], "");
  ASSERT_TRUE(e.count("#CACHE#"));
  EXPECT_EQ(e["#CACHE#"], "");
}

TEST_F(FolderTokensTest, TempFolderLosesOneTrailingBackslash) {
  const std::pair<const char*, const char*> cases[] = {
      {"C:\\Users\\u\\Temp\\", "C:\\Users\\u\\Temp"},
      {"C:\\", "C:"},
      {"C:\\TEMP", "C:\\TEMP"},
      {"C:\\TEMP\\\\", "C:\\TEMP\\"},
      {"/tmp", "/tmp"},
      {"", ""},
  };
  for (const auto& [reported, expected] : cases) {
    folders.temp_folder = reported;
    EXPECT_EQ(Build()["#WINTEMPDIR#"], expected) << reported;
  }
}

TEST_F(FolderTokensTest, RegistryFoldersAreTextTakenAsStoredFromOneKeyOnEveryFamily) {
  using K = RegistryValue::Kind;
  registry.values[{kKey, "ProgramFilesDir"}] = {K::kText, "%SystemDrive%\\Program Files"};
  registry.values[{kKey, "CommonFilesDir"}] = {K::kOther, ""};
  // The provider is not told the Windows family: one key serves every family.
  auto e = Build();
  EXPECT_EQ(e["#PROGRAMFILES#"], "%SystemDrive%\\Program Files");
  ASSERT_TRUE(e.count("#COMMONFILES#"));
  EXPECT_EQ(e["#COMMONFILES#"], "");
}

TEST_F(FolderTokensTest, AppDataAndCacheErrorsLeaveOnlyThatTokenOut) {
  for (const char* failing : {"26", "32"}) {
    FakePlatform local;
    local.folders.throw_from = {std::string("ShellFolderPath:") + failing};
    TokenTable table;
    ASSERT_NO_THROW(AddFolderTokens(table, local.folders, local.registry)) << failing;
    auto e = Entries(table);
    EXPECT_EQ(e.size(), 21u) << failing;
    EXPECT_EQ(e.count("#APPDATA#"), std::string(failing) == "26" ? 0u : 1u);
    EXPECT_EQ(e.count("#CACHE#"), std::string(failing) == "32" ? 0u : 1u);
  }
}

TEST_F(FolderTokensTest, ErrorsInOtherRowsEscapeAndEndTheProvider) {
  folders.throw_from = {"ShellFolderPath:16"};  // #DESKTOP#, the fourth row
  TokenTable table;
  EXPECT_THROW(AddFolderTokens(table, fake.folders, fake.registry), std::exception);
  auto e = Entries(table);
  EXPECT_TRUE(e.count("#HISTORY#"));
  EXPECT_FALSE(e.count("#DESKTOP#"));
  EXPECT_FALSE(e.count("#COOKIES#"));
  EXPECT_FALSE(e.count("#CACHE#"));
}

}  // namespace
}  // namespace lw
