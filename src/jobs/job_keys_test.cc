#include "jobs/job_keys.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "common/ascii_case.h"
#include "jobs/job_file.h"
#include "lnk/link_properties.h"

namespace lw {
namespace {

// --- the reference (docs/job-files.md) against the table ----------------------

struct DocumentedKey {
  KeySection section;
  std::string kind;
  std::string default_value;
};

std::string ReadReference() {
  std::ifstream in(std::string(LW_SOURCE_DIR) + "/docs/job-files.md", std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

std::string Trim(const std::string& text) {
  const size_t begin = text.find_first_not_of(" \t\r");
  if (begin == std::string::npos) return std::string();
  return text.substr(begin, text.find_last_not_of(" \t\r") + 1 - begin);
}

std::string Erase(std::string text, const std::string& what) {
  for (size_t at; (at = text.find(what)) != std::string::npos;) text.erase(at, what.size());
  return text;
}

// The texts between backquotes.
std::vector<std::string> Quoted(const std::string& text) {
  std::vector<std::string> names;
  for (size_t open = text.find('`'); open != std::string::npos; open = text.find('`', open)) {
    const size_t close = text.find('`', open + 1);
    if (close == std::string::npos) break;
    names.push_back(text.substr(open + 1, close - open - 1));
    open = close + 1;
  }
  return names;
}

// The rows of the key tables under "## [Config]" and "## [ShortcutN]": the
// names of the first cell, the kind (before any ":", "flags" as "flag") and
// the default (without emphasis, quotes and a remark in brackets).
std::map<std::string, DocumentedKey> DocumentedKeys(const std::string& reference) {
  std::map<std::string, DocumentedKey> keys;
  std::istringstream lines(reference);
  bool in_table = false;  // under one of the two headings
  KeySection section = KeySection::kConfig;
  for (std::string line; std::getline(lines, line);) {
    line = Trim(line);
    if (line.rfind("#", 0) == 0) {  // a heading of any level ends a table
      in_table = line == "## [Config]" || line == "## [ShortcutN]";
      section = line == "## [Config]" ? KeySection::kConfig : KeySection::kShortcut;
      continue;
    }
    if (!in_table || line.rfind("| `", 0) != 0) continue;
    std::vector<std::string> cells;
    std::istringstream row(line.substr(1));
    for (std::string cell; std::getline(row, cell, '|');) cells.push_back(Trim(cell));
    if (cells.size() < 3) continue;
    std::string kind = Erase(cells[1].substr(0, cells[1].find(':')), "`");
    if (kind == "flags") kind = "flag";
    std::string default_value = Erase(Erase(cells[2], "**"), "`");
    default_value = Trim(default_value.substr(0, default_value.find(" (")));
    for (const std::string& name : Quoted(cells[0])) {
      EXPECT_TRUE(keys.emplace(name, DocumentedKey{section, kind, default_value}).second)
          << name << " is documented twice";
    }
  }
  return keys;
}

const char* SectionTitle(KeySection section) {
  return section == KeySection::kConfig ? "[Config]" : "[ShortcutN]";
}

TEST(JobKeysTest, TheReferenceDocumentsEveryKeyAsTheTableHasIt) {
  const std::string reference = ReadReference();
  ASSERT_FALSE(reference.empty()) << "docs/job-files.md not found under " << LW_SOURCE_DIR;
  std::map<std::string, DocumentedKey> documented = DocumentedKeys(reference);
  for (const JobKeyDefinition& key : JobKeys()) {
    const std::string name(key.name);
    auto it = documented.find(name);
    if (it == documented.end()) {
      ADD_FAILURE() << name << " is not in the reference's table of " << SectionTitle(key.section);
      continue;
    }
    EXPECT_EQ(SectionTitle(it->second.section), std::string(SectionTitle(key.section))) << name;
    EXPECT_EQ(it->second.kind, KindName(key.kind)) << name;
    EXPECT_EQ(it->second.default_value, key.default_value) << name;
    documented.erase(it);
  }
  for (const auto& [name, entry] : documented) {
    ADD_FAILURE() << name << " is documented under " << SectionTitle(entry.section)
                  << " but is not in the table";
  }
}

// "The properties compared by `Update` are ... named by their keys: `A`, `B`...;
// for a `.url`, `A`, ..." lists LinkKeys in order, then the ones a .url holds.
TEST(JobKeysTest, TheReferenceNamesTheComparedPropertiesInTableOrder) {
  const std::string reference = ReadReference();
  const size_t start = reference.find("The properties compared by `Update`");
  ASSERT_NE(start, std::string::npos);
  const std::string paragraph = reference.substr(start, reference.find("\n\n", start) - start);
  const size_t keys_at = paragraph.find("their keys:");
  const size_t url_at = paragraph.find("for a `.url`,");
  ASSERT_NE(keys_at, std::string::npos);
  ASSERT_NE(url_at, std::string::npos);
  std::vector<std::string> compared, in_url;
  for (const LinkKeyDefinition& property : LinkKeys()) {
    compared.emplace_back(KeyName(property.key));
    if (property.in_url_file) in_url.emplace_back(KeyName(property.key));
  }
  EXPECT_EQ(Quoted(paragraph.substr(keys_at, url_at - keys_at)), compared);
  const std::string url_part = paragraph.substr(url_at + std::string("for a `.url`,").size());
  EXPECT_EQ(Quoted(url_part.substr(0, url_part.find_first_of(".;"))), in_url);  // to the sentence's end
}

// --- the table's own consistency -------------------------------------------------

TEST(JobKeysTest, NamesAreUniqueAndFoundByTheirKey) {
  std::map<std::string, int> seen;
  for (const JobKeyDefinition& key : JobKeys()) {
    EXPECT_EQ(&Definition(key.key), &key);
    EXPECT_EQ(seen[AsciiUpper(std::string(key.name))]++, 0) << key.name;
  }
}

// Export writes each link property as its key's value; reading that value
// back with the key's own effect must give the property again, and a link
// with the defaults writes nothing but the required keys.
TEST(JobKeysTest, EachLinkPropertyReadsBackFromTheValueExportWrites) {
  LinkProperties full;
  full.target = "C:\\Apps\\app.exe";
  full.arguments = "/x \"y\"";
  full.working_directory = "C:\\Work";
  full.description = "An app";
  full.icon_path = "C:\\icons.dll";
  full.icon_index = -3;
  full.hotkey = 0x064E;
  full.run_as_admin = true;
  full.app_user_model_id = "Acme.App";
  full.prevent_pinning = true;
  for (int32_t show_command : {kShowMinNoActive, kShowMaximized}) {
    full.show_command = show_command;
    for (const LinkKeyDefinition& property : LinkKeys()) {
      const std::string name(KeyName(property.key));
      const JobKeyDefinition& key = Definition(property.key);
      ASSERT_EQ(key.section, KeySection::kShortcut) << name;
      const std::optional<std::string> value = property.job_value(full);
      ASSERT_TRUE(value.has_value()) << name;
      ShortcutSpec spec;
      key.set_field(spec, *value);
      EXPECT_FALSE(property.differs(full, spec.link)) << name << "=" << *value;
      EXPECT_TRUE(property.differs(full, LinkProperties{})) << name;

      const std::optional<std::string> none = property.job_value(LinkProperties{});
      EXPECT_EQ(none.has_value(), key.default_value == "required") << name;
    }
  }
}

TEST(JobKeysTest, OptionalKeysAreFoundInAnyCaseAndOthersIgnored) {
  const struct {
    std::vector<std::string> names;
    std::vector<JobKey> expected;
  } cases[] = {
      {{}, {}},
      {{"TargetFile", "ShortcutFile", "HotKey_Char", "Arguments"}, {}},
      {{"action", " HOTKEY\t", "RunAsAdmin", "appusermodelid"},
       {JobKey::kAction, JobKey::kHotKey, JobKey::kRunAsAdmin, JobKey::kAppUserModelId}},
      {{"OnlyIf", "OnlyIfExists", "OnlyIfNotExists", "OnlyIf", "PreventPinning"},
       {JobKey::kPreventPinning, JobKey::kOnlyIfExists, JobKey::kOnlyIfNotExists, JobKey::kOnlyIf}},
      // Near names are other keys, and a name of [Config] is none here.
      {{"Actions", "HotKeys", "OnlyI", "Quiet", "", "  ", "_Action", "9"}, {}},
  };
  for (const auto& c : cases) {
    JobKeySet expected;
    for (JobKey key : c.expected) expected.set(static_cast<size_t>(key));
    EXPECT_EQ(ListedOptionalKeys(c.names), expected) << ::testing::PrintToString(c.names);
  }
}

}  // namespace
}  // namespace lw
