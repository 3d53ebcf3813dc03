// Special-folder tokens: shell folders by CSIDL, the Windows, system and
// temporary folders, and two folders kept in the registry.
#include <exception>
#include <string>
#include <vector>

#include "platform/folder_facts.h"
#include "platform/registry_facts.h"
#include "tokens/providers.h"
#include "tokens/token_table.h"

namespace lw {
namespace {

enum class Source { kShell, kWindows, kSystem, kTemp, kRegistry };

struct FolderRow {
  const char* token;
  Source source;
  int csidl;                 // kShell
  const char* value_name;    // kRegistry
  bool guarded;              // an error leaves the token out instead of escaping
};

// CSIDL values as the shell numbers them.
constexpr int kCsidlPrograms = 2;
constexpr int kCsidlPersonal = 5;
constexpr int kCsidlFavorites = 6;
constexpr int kCsidlStartup = 7;
constexpr int kCsidlRecent = 8;
constexpr int kCsidlSendTo = 9;
constexpr int kCsidlStartMenu = 11;
constexpr int kCsidlDesktopDirectory = 16;  // the desktop's folder, not the virtual desktop (0)
constexpr int kCsidlFonts = 20;
constexpr int kCsidlCommonStartMenu = 22;
constexpr int kCsidlCommonStartup = 24;
constexpr int kCsidlCommonDesktopDirectory = 25;
constexpr int kCsidlAppData = 26;
constexpr int kCsidlCommonFavorites = 31;
constexpr int kCsidlInternetCache = 32;
constexpr int kCsidlCookies = 33;
constexpr int kCsidlHistory = 34;

// The rows in the order their tokens are added.
constexpr FolderRow kRows[] = {
    {"#FAVORITES#", Source::kShell, kCsidlFavorites, nullptr, false},
    {"#FONTS#", Source::kShell, kCsidlFonts, nullptr, false},
    {"#HISTORY#", Source::kShell, kCsidlHistory, nullptr, false},
    {"#DESKTOP#", Source::kShell, kCsidlDesktopDirectory, nullptr, false},
    {"#COOKIES#", Source::kShell, kCsidlCookies, nullptr, false},
    {"#WINDIR#", Source::kWindows, 0, nullptr, false},
    {"#WINSYSDIR#", Source::kSystem, 0, nullptr, false},
    {"#WINTEMPDIR#", Source::kTemp, 0, nullptr, false},
    {"#SENDTO#", Source::kShell, kCsidlSendTo, nullptr, false},
    {"#RECENT#", Source::kShell, kCsidlRecent, nullptr, false},
    {"#STARTMENU#", Source::kShell, kCsidlStartMenu, nullptr, false},
    {"#STARTUP#", Source::kShell, kCsidlStartup, nullptr, false},
    {"#PERSONAL#", Source::kShell, kCsidlPersonal, nullptr, false},
    {"#COMMONDESKTOP#", Source::kShell, kCsidlCommonDesktopDirectory, nullptr, false},
    {"#COMMONFAVORITES#", Source::kShell, kCsidlCommonFavorites, nullptr, false},
    {"#COMMONFILES#", Source::kRegistry, 0, "CommonFilesDir", false},
    {"#COMMONSTARTMENU#", Source::kShell, kCsidlCommonStartMenu, nullptr, false},
    {"#COMMONSTARTUP#", Source::kShell, kCsidlCommonStartup, nullptr, false},
    {"#PROGRAMS#", Source::kShell, kCsidlPrograms, nullptr, false},
    {"#PROGRAMFILES#", Source::kRegistry, 0, "ProgramFilesDir", false},
    {"#APPDATA#", Source::kShell, kCsidlAppData, nullptr, true},
    {"#CACHE#", Source::kShell, kCsidlInternetCache, nullptr, true},
};

// The same key on every Windows family.
constexpr char kCurrentVersionKey[] = "Software\\Microsoft\\Windows\\CurrentVersion";

std::string FolderPath(const FolderRow& row, FolderFacts& folders, RegistryFacts& registry) {
  switch (row.source) {
    case Source::kShell:
      return folders.ShellFolderPath(row.csidl);
    case Source::kWindows:
      return folders.WindowsFolder();
    case Source::kSystem:
      return folders.SystemFolder();
    case Source::kTemp: {
      // The system reports the temporary folder with a trailing backslash;
      // the token has none, like every other folder token (a root "C:\"
      // becomes "C:").
      std::string path = folders.TempFolder();
      if (!path.empty() && path.back() == '\\') path.pop_back();
      return path;
    }
    case Source::kRegistry: {
      RegistryValue v = registry.MachineRegistryValue(kCurrentVersionKey, row.value_name);
      return v.kind == RegistryValue::Kind::kText ? v.text : std::string();
    }
  }
  return std::string();
}

}  // namespace

namespace {

void AddFolderRow(TokenTable& table, const FolderRow& row, FolderFacts& folders,
                  RegistryFacts& registry) {
  if (!row.guarded) {
    table.Add(row.token, FolderPath(row, folders, registry));
    return;
  }
  try {
    table.Add(row.token, FolderPath(row, folders, registry));
  } catch (const std::exception&) {
    // Left out of the table: the token then stays in a job field as written.
  }
}

}  // namespace

void AddFolderTokens(TokenTable& table, FolderFacts& folders, RegistryFacts& registry) {
  for (const FolderRow& row : kRows) AddFolderRow(table, row, folders, registry);
}

// Each folder costs the system a lookup of its own (under Wine several
// milliseconds each), and a job names only a few: one provider per token.
std::vector<TokenProvider> FolderTokenProviders() {
  std::vector<TokenProvider> providers;
  for (const FolderRow& row : kRows) {
    providers.push_back(TokenProvider{
        std::string("folders: ") + row.token, &TokenOptions::folder_tokens,
        [&row](TokenTable& t, ProviderContext& c) {
          AddFolderRow(t, row, *c.services.folders, *c.services.registry);
        },
        {row.token}});
  }
  return providers;
}

}  // namespace lw
