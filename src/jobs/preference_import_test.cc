/*
 * Checks the policy import by building small documents in memory and comparing the resulting job's
 * lines and counts with what is expected. For a single item, the path is to wrap its attributes in
 * a document, read it with the real XML reader, turn marks into line breaks, import it and look at
 * the lines that follow the "; From" comment. The folder test goes through the fake file system
 * instead, so that finding, ordering and reading files is covered too. Expected lines are mostly
 * compared whole, so a change in wording, key order or blank lines in the import shows up here.
 * The tests share no state.
 */
#include "jobs/preference_import.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "platform/fake/fake_platform.h"

// The Shortcuts.xml documents here are made by hand from the published
// description of the policy preferences' format (the Shortcuts element, its
// Properties and Filters), in the attribute order the policy editor writes.

namespace lw {
namespace {

using Lines = std::vector<std::string>;

// The text goes in as it stands, without escaping, so callers write entities themselves: "&amp;"
// in an item's comment is read as "&".
std::string Document(const std::string& shortcuts) {
  return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n"
         "<Shortcuts clsid=\"{872ECB34-B2EC-401b-A585-D32574AA90EE}\">" +
         shortcuts + "</Shortcuts>";
}

// An empty `filters` leaves out the Filters element altogether, rather than writing an empty one,
// so the item has no targeting. `common` replaces the default name and uid as a whole: a test that
// adds an attribute such as removePolicy must give name and uid again if it needs them.
std::string Item(const std::string& properties, const std::string& filters = "",
                 const std::string& common = "name=\"App\" uid=\"{U}\"") {
  return "<Shortcut clsid=\"{4F2F7C55-2790-433e-8127-0739D1CFA327}\" " + common +
         "><Properties " + properties + "/>" + (filters.empty() ? "" : "<Filters>" + filters + "</Filters>") +
         "</Shortcut>";
}

// "{CR}" and "{LF}" in attribute values become line breaks once the document
// is read: the XML rules keep "&#10;" as one, but Wine 8's XmlLite reads it
// as a blank, and these tests are about the import, not the parser.
void PutLineBreaks(XmlElement& e) {
  for (auto& [name, value] : e.attributes) {
    // The first pair spells out its type because the list's element type is deduced from it; the
    // second can then be a bare pair of braces.
    for (const auto& [mark, c] : {std::pair<std::string, char>{"{CR}", '\r'}, {"{LF}", '\n'}}) {
      // Both marks are four characters long, which is the 4 given to replace; a mark of another
      // length would need its own count. The search can start over each time because the character
      // put in cannot form a new mark, so the loop ends.
      for (size_t at = value.find(mark); at != std::string::npos; at = value.find(mark)) value.replace(at, 4, 1, c);
    }
  }
  // Properties and Filters are nested below the items, so without the recursion only the root's
  // own attributes would be changed.
  for (XmlElement& child : e.children) PutLineBreaks(child);
}

// Gives the import one document under `name`, which serves both as the source and as the file's
// name. The default name has no policy folder in it, so the "; From" comment is the bare one that
// the search for an item's lines relies on.
ImportedJob Import(const std::string& shortcuts, const std::string& name = "Shortcuts.xml") {
  PreferenceFile file{name, ReadXmlDocument(Document(shortcuts))};
  // An ASSERT would not compile here, as it returns without a value. The test therefore carries on
  // after a failed reading, and the next line has to check the root before using it.
  EXPECT_TRUE(file.reading.root) << file.reading.error;
  if (file.reading.root) PutLineBreaks(*file.reading.root);
  return ImportPreferenceItems(name, {file});
}

// The lines after [Config]'s, from the first item's comment on.
Lines Body(const ImportedJob& job) {
  // The whole line must match, so this works for the default file name only. Otherwise the full
  // job is returned, which makes a failed comparison print everything. The result begins with the
  // blank line that precedes an item, so the item's own comment is at index 1.
  const auto from = std::find(job.lines.begin(), job.lines.end(), "; From Shortcuts.xml");
  return from == job.lines.end() ? job.lines : Lines(from + 1, job.lines.end());
}

TEST(PreferenceImportTest, EveryAttributeBecomesItsKey) {
  // The five items cover the three target types and the four actions, with a disabled item last.
  // In the first, shortcutKey 1614 is 6 * 256 + 78: the high byte 6 is Ctrl (2) plus Alt (4), and
  // 78 is the letter N, hence HotKey=Ctrl+Alt+N.
  const ImportedJob job = Import(
      Item("pidl=\"\" targetType=\"FILESYSTEM\" action=\"R\" comment=\"Books &amp; ledgers\" shortcutKey=\"1614\" "
           "startIn=\"%ProgramFiles%\\Ledger\" arguments=\"/user %LogonUser% /pc %computername%\" "
           "iconIndex=\"2\" targetPath=\"%ProgramFiles%\\Ledger\\ledger.exe\" "
           "iconPath=\"%SystemRoot%\\system32\\shell32.dll\" window=\"MAX\" "
           "shortcutPath=\"%DesktopDir%\\Ledger\"",
           "", "name=\"Ledger\" status=\"Ledger\" image=\"2\" changed=\"2026-11-02 09:14:51\" uid=\"{6C3C}\"") +
      Item("targetType=\"URL\" action=\"C\" targetPath=\"https://intranet.example/a%20b\" iconPath=\"C:\\i.ico\" "
           "shortcutPath=\"%StartMenuDir%\\Intranet\"") +
      Item("targetType=\"SHELL\" action=\"U\" pidl=\"::{20D04FE0-3AEA-1069-A2D8-08002B30309D}\" "
           "targetPath=\"Computer\" shortcutPath=\"%CommonDesktopDir%\\This PC.lnk\"") +
      Item("targetType=\"FILESYSTEM\" action=\"D\" shortcutPath=\"%ProgramsDir%\\Old\\Old\"") +
      Item("action=\"U\" targetPath=\"C:\\x.exe\" shortcutPath=\"C:\\Links\\x\"", "",
           "name=\"Off\" uid=\"{D}\" disabled=\"1\""));
  // The disabled item adds to neither count. It is written out as comments, but as the policy did
  // not apply it, nothing the policy did is lost: five items give four sections and nothing left
  // out.
  EXPECT_EQ(job.left_out, 0);
  EXPECT_EQ(job.sections, 4);
  // The number of sections is announced near the top of the job, so it must agree with `sections`,
  // which is known only after all items are handled. The fixed index also pins the lines before
  // it.
  EXPECT_EQ(job.lines[3], "NumberOfShortcuts=4");
  // The ending of ShortcutFile follows the target: .url for a URL, .lnk otherwise, and "This
  // PC.lnk", which already has one, does not get a second. A shell item takes its target from
  // pidl, not from the targetPath "Computer". ForceDir=1 goes with create, replace and update but
  // not with delete, which has no need to make a folder.
  EXPECT_EQ(Body(job), (Lines{
                           "",
                           "; \"Ledger\" {6C3C}",
                           "[Shortcut1]",
                           "TargetFile=%<ProgramFiles>%\\Ledger\\ledger.exe",
                           "Arguments=/user #USERNAME# /pc #COMPUTERNAME#",
                           "WorkingDirectory=%<ProgramFiles>%\\Ledger",
                           "Description=Books & ledgers",
                           "IconFile=%<SystemRoot>%\\system32\\shell32.dll",
                           "IconIndex=2",
                           "ShowWindow=2",
                           "HotKey=Ctrl+Alt+N",
                           "Action=Replace",
                           "ForceDir=1",
                           "ShortcutFile=#DESKTOP#\\Ledger.lnk",
                           "",
                           "; \"App\" {U}",
                           "[Shortcut2]",
                           "TargetFile=https://intranet.example/a%20b",
                           "IconFile=C:\\i.ico",
                           "Action=Create",
                           "ForceDir=1",
                           "ShortcutFile=#STARTMENU#\\Intranet.url",
                           "",
                           "; \"App\" {U}",
                           "[Shortcut3]",
                           "TargetFile=::{20D04FE0-3AEA-1069-A2D8-08002B30309D}",
                           "Action=Update",
                           "ForceDir=1",
                           "ShortcutFile=#COMMONDESKTOP#\\This PC.lnk",
                           "",
                           "; \"App\" {U}",
                           "[Shortcut4]",
                           "Action=Delete",
                           "ShortcutFile=#PROGRAMS#\\Old\\Old.lnk",
                           "",
                           "; \"Off\" {D}",
                           "; Disabled in the policy, so not applied there either; to use it, give it a section:",
                           ";   TargetFile=C:\\x.exe",
                           ";   Action=Update",
                           ";   ForceDir=1",
                           ";   ShortcutFile=C:\\Links\\x.lnk",
                       }));
}

// What the job cannot say is named on a "; !" line and counted; an item that
// cannot be a section at all has none.
TEST(PreferenceImportTest, WhatCannotBeCarriedOverIsNamedAndCounted) {
  const struct {
    const char* name;
    std::string item;
    // Only a part is compared, so the rest of the message can be reworded without touching the
    // table.
    const char* named;  // a part of the "; !" line
    // Tells two outcomes apart. True means the shortcut is still made and only the detail is
    // dropped, as with shortcutKey 539, which is 2 * 256 + 27, Ctrl with Esc. False means no
    // section is written, as with the path of 3 + 2100 = 2103 characters, over the limit of 2047.
    bool section;
  } kCases[] = {
      {"a variable of the policy's own", Item("targetPath=\"%LogonServer%\\x.exe\" shortcutPath=\"C:\\a\""),
       "%LogonServer% is the policy's own variable", true},
      {"a shell item below a root object",
       Item("targetType=\"SHELL\" pidl=\"::{20D04FE0-3AEA-1069-A2D8-08002B30309D}\\::{21EC2020-3AEA-1069-A2DD-08002B30309D}\" "
            "shortcutPath=\"C:\\a\""),
       "no root shell object", false},
      {"an unknown action", Item("action=\"X\" targetPath=\"C:\\x\" shortcutPath=\"C:\\a\""), "none of C, R, U and D",
       false},
      {"no shortcut path", Item("targetPath=\"C:\\x\""), "no shortcutPath", false},
      {"a hot key with Esc", Item("targetPath=\"C:\\x\" shortcutPath=\"C:\\a\" shortcutKey=\"539\""),
       "shortcutKey=\"539\" left out", true},
      {"arguments of a URL", Item("targetType=\"URL\" targetPath=\"https://e/\" arguments=\"-x\" shortcutPath=\"C:\\a\""),
       "Arguments=-x left out", true},
      {"a window state of a URL", Item("targetType=\"URL\" targetPath=\"https://e/\" window=\"MIN\" shortcutPath=\"C:\\a\""),
       "ShowWindow=1 left out", true},
      {"a line break in a value", Item("targetPath=\"C:\\x{LF}[Shortcut9]\" shortcutPath=\"C:\\a\""),
       "a value holds a line break", false},
      {"a value too long", Item("targetPath=\"C:\\" + std::string(2100, 'x') + "\" shortcutPath=\"C:\\a\""),
       "longer than the 2047", false},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    const ImportedJob job = Import(c.item);
    // At least one, not exactly one, as an item may have more than one thing that cannot be said.
    EXPECT_GE(job.left_out, 1);
    EXPECT_EQ(job.sections, c.section ? 1 : 0);
    const Lines lines = Body(job);
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [&](const std::string& line) {
      return line.rfind("; ! ", 0) == 0 && line.find(c.named) != std::string::npos;
    })) << ::testing::PrintToString(lines);
    // Nothing the document holds starts a section of its own.
    EXPECT_EQ(std::count_if(job.lines.begin(), job.lines.end(),
                            [](const std::string& line) { return line.rfind("[", 0) == 0; }),
              1 + job.sections);
  }
}

TEST(PreferenceImportTest, AHostileNameStaysInItsCommentLine) {
  // If the name were copied raw, its line breaks would end the comment, and the text after them
  // would be read as a section with a target of its own.
  const ImportedJob job = Import(Item("targetPath=\"C:\\x\" shortcutPath=\"C:\\a\"", "",
                                      "name=\"A{CR}{LF}[Shortcut1]{LF}TargetFile=C:\\evil.exe\" uid=\"{U}\""));
  EXPECT_EQ(job.left_out, 0);
  const Lines body = Body(job);
  ASSERT_GE(body.size(), 3u);
  // Each control character becomes a backslash, an x and two hex digits, so the name stays
  // readable on one line. Nothing is lost by this, which is why left_out stays 0.
  EXPECT_EQ(body[1], "; \"A\\x0D\\x0A[Shortcut1]\\x0ATargetFile=C:\\evil.exe\" {U}");
  EXPECT_EQ(body[2], "[Shortcut1]");
  EXPECT_EQ(body[3], "TargetFile=C:\\x");
}

// Each targeting as the conditions it comes to; what the conditions cannot
// say makes the section never apply, the filters kept as a comment.
TEST(PreferenceImportTest, TargetingBecomesConditions) {
  const struct {
    const char* name;
    // A filter's `bool` joins it to what comes before it, so the first filter's has no effect: A
    // with AND followed by B with OR is "A or B". In the two-line WMI query the expected text has
    // a blank where the break was, so the case holds whether the reader gives a line break or a
    // blank.
    std::string filters;
    // Names in one OnlyIfMemberOf are alternatives, so "A and B" cannot be A;B: the second group
    // goes to OnlyIfAny, and a third has no place left, giving 0=1. A computer LAB-* with user ann
    // or bob is multiplied out into the pairs LAB-*|ann;LAB-*|bob. The lines do not follow the
    // filters' order: the group comes before the registry value though its filter is second.
    Lines conditions;  // the section's lines after ShortcutFile
  } kCases[] = {
      {"a group, by name and SID",
       "<FilterGroup bool=\"AND\" not=\"0\" name=\"CORP\\Accounting\" sid=\"S-1-5-21-1-2-3-1104\" "
       "userContext=\"1\" primaryGroup=\"0\" localGroup=\"0\"/>",
       {"OnlyIfMemberOf=CORP\\Accounting;S-1-5-21-1-2-3-1104"}},
      {"not a group", "<FilterGroup bool=\"AND\" not=\"1\" name=\"CORP\\Temps\" sid=\"S-1-5-21-9\"/>",
       {"OnlyIfNotMemberOf=CORP\\Temps;S-1-5-21-9"}},
      {"groups joined by OR",
       "<FilterGroup bool=\"AND\" not=\"0\" name=\"CORP\\A\"/><FilterGroup bool=\"OR\" not=\"0\" name=\"CORP\\B\"/>",
       {"OnlyIfMemberOf=CORP\\A;CORP\\B"}},
      {"in neither of two groups",
       "<FilterGroup bool=\"AND\" not=\"1\" name=\"A\"/><FilterGroup bool=\"AND\" not=\"1\" name=\"B\"/>",
       {"OnlyIfNotMemberOf=A;B"}},
      {"a computer name with a wildcard", "<FilterComputer bool=\"AND\" not=\"0\" type=\"NETBIOS\" name=\"LAB-*\"/>",
       {"OnlyIf=#COMPUTERNAME#=LAB-*"}},
      {"not a computer", "<FilterComputer bool=\"AND\" not=\"1\" type=\"NETBIOS\" name=\"KIOSK1\"/>",
       {"OnlyIf=#COMPUTERNAME#!=KIOSK1"}},
      {"a user with a domain", "<FilterUser bool=\"AND\" not=\"0\" name=\"CORP\\ann\" sid=\"S-1-5-21-7\"/>",
       {"OnlyIf=#DOMAIN#\\#USERNAME#=CORP\\ann"}},
      {"a computer and a user",
       "<FilterComputer bool=\"AND\" not=\"0\" type=\"NETBIOS\" name=\"LAB-*\"/>"
       "<FilterCollection bool=\"AND\" not=\"0\"><FilterUser bool=\"AND\" not=\"0\" name=\"ann\"/>"
       "<FilterUser bool=\"OR\" not=\"0\" name=\"bob\"/></FilterCollection>",
       {"OnlyIf=#COMPUTERNAME#|#USERNAME#=LAB-*|ann;LAB-*|bob"}},
      {"a file, and not another",
       "<FilterFile bool=\"AND\" not=\"0\" path=\"%ProgramFilesDir%\\App\\app.exe\" type=\"EXISTS\" folder=\"0\"/>"
       "<FilterFile bool=\"AND\" not=\"1\" path=\"%ProgramFiles%\\Old\" type=\"EXISTS\" folder=\"1\"/>",
       {"OnlyIfExists=#PROGRAMFILES#\\App\\app.exe", "OnlyIfNotExists=%ProgramFiles%\\Old"}},
      {"a variable", "<FilterVariable bool=\"AND\" not=\"0\" variableName=\"DEPT\" value=\"Sales\"/>",
       {"OnlyIf=%DEPT%=Sales"}},
      {"a negated collection of one",
       "<FilterCollection bool=\"AND\" not=\"1\"><FilterVariable bool=\"AND\" not=\"0\" variableName=\"DEPT\" "
       "value=\"Sales\"/></FilterCollection>",
       {"OnlyIf=%DEPT%!=Sales"}},
      {"a registry key", "<FilterRegistry bool=\"AND\" not=\"0\" type=\"KEYEXISTS\" hive=\"HKEY_LOCAL_MACHINE\" key=\"SOFTWARE\\A\"/>",
       {"OnlyIfRegistry=HKEY_LOCAL_MACHINE\\SOFTWARE\\A"}},
      {"a registry value",
       "<FilterRegistry bool=\"AND\" not=\"0\" type=\"VALUEEXISTS\" hive=\"HKEY_CURRENT_USER\" key=\"SOFTWARE\\A\" "
       "valueName=\"Mode\"/>",
       {"OnlyIfRegistry=HKEY_CURRENT_USER\\SOFTWARE\\A\\Mode=*"}},
      {"a registry value's text, and a group",
       "<FilterRegistry bool=\"AND\" not=\"0\" type=\"MATCHVALUE\" hive=\"HKEY_LOCAL_MACHINE\" key=\"SOFTWARE\\A\" "
       "valueName=\"Edition\" valueType=\"REG_SZ\" valueData=\"Pro\"/><FilterGroup bool=\"AND\" not=\"0\" name=\"G\"/>",
       {"OnlyIfMemberOf=G", "OnlyIfRegistry=HKEY_LOCAL_MACHINE\\SOFTWARE\\A\\Edition=Pro"}},
      {"not a registry key", "<FilterRegistry bool=\"AND\" not=\"1\" type=\"KEYEXISTS\" hive=\"HKEY_LOCAL_MACHINE\" key=\"SOFTWARE\\A\"/>",
       {"OnlyIfAny=NOT OnlyIfRegistry=HKEY_LOCAL_MACHINE\\SOFTWARE\\A"}},
      {"a registry number", "<FilterRegistry bool=\"AND\" not=\"0\" type=\"MATCHVALUE\" hive=\"HKEY_LOCAL_MACHINE\" key=\"S\" "
       "valueName=\"V\" valueType=\"REG_DWORD\" valueData=\"1\"/>",
       {"OnlyIf=0=1"}},
      {"a WMI query over two lines",
       "<FilterWmi bool=\"AND\" not=\"0\" query=\"SELECT * FROM Win32_Battery&#10;WHERE Availability = 2\" "
       "nameSpace=\"Root\\cimv2\" property=\"\" variableName=\"\"/>",
       {"OnlyIfWmi=SELECT * FROM Win32_Battery WHERE Availability = 2"}},
      {"a WMI query of another namespace",
       "<FilterWmi bool=\"AND\" not=\"0\" query=\"SELECT * FROM X\" nameSpace=\"root\\wmi\"/>", {"OnlyIf=0=1"}},
      {"an operating system", "<FilterOs bool=\"AND\" not=\"0\" class=\"NT\" version=\"WIN10\" type=\"NE\" edition=\"NE\" sp=\"NE\"/>",
       {"OnlyIf=0=1"}},
      {"AND and OR mixed",
       "<FilterGroup bool=\"AND\" not=\"0\" name=\"A\"/><FilterGroup bool=\"OR\" not=\"0\" name=\"B\"/>"
       "<FilterGroup bool=\"AND\" not=\"0\" name=\"C\"/>",
       {"OnlyIf=0=1"}},
      {"member of two groups at once",
       "<FilterGroup bool=\"AND\" not=\"0\" name=\"A\"/><FilterGroup bool=\"AND\" not=\"0\" name=\"B\"/>",
       {"OnlyIfMemberOf=A", "OnlyIfAny=OnlyIfMemberOf=B"}},
      {"member of three groups at once",
       "<FilterGroup bool=\"AND\" not=\"0\" name=\"A\"/><FilterGroup bool=\"AND\" not=\"0\" name=\"B\"/>"
       "<FilterGroup bool=\"AND\" not=\"0\" name=\"C\"/>",
       {"OnlyIf=0=1"}},
      {"the computer's group", "<FilterGroup bool=\"AND\" not=\"0\" name=\"CORP\\Kiosks\" userContext=\"0\"/>",
       {"OnlyIf=0=1"}},
      {"OR of a group, a file and not a WMI row",
       "<FilterGroup bool=\"AND\" not=\"0\" name=\"A\"/><FilterFile bool=\"OR\" not=\"0\" path=\"C:\\x\"/>"
       "<FilterWmi bool=\"OR\" not=\"1\" query=\"SELECT * FROM Win32_Battery\"/>",
       {"OnlyIfAny=OnlyIfMemberOf=A OR OnlyIfExists=C:\\x OR NOT OnlyIfWmi=SELECT * FROM Win32_Battery"}},
      {"OR of tests whose value holds OR",
       "<FilterGroup bool=\"AND\" not=\"0\" name=\"A\"/>"
       "<FilterWmi bool=\"OR\" not=\"0\" query=\"SELECT * FROM X WHERE A=1 OR B=2\"/>",
       {"OnlyIf=0=1"}},
      {"a variable's value with a wildcard", "<FilterVariable bool=\"AND\" not=\"0\" variableName=\"D\" value=\"S*\"/>",
       {"OnlyIf=0=1"}},
      {"a user and a variable, both tests of text",
       "<FilterUser bool=\"AND\" not=\"0\" name=\"ann\"/><FilterVariable bool=\"AND\" not=\"0\" variableName=\"D\" value=\"S\"/>",
       {"OnlyIf=#USERNAME#=ann", "OnlyIfAny=OnlyIf=%D%=S"}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    const ImportedJob job = Import(Item("targetPath=\"C:\\x.exe\" shortcutPath=\"C:\\a\"", c.filters));
    ASSERT_EQ(job.sections, 1);
    // The conditions are written after ShortcutFile, and the single item is the last thing in the
    // job, so everything from here to the end belongs to them.
    const auto file = std::find(job.lines.begin(), job.lines.end(), "ShortcutFile=C:\\a.lnk");
    ASSERT_NE(file, job.lines.end());
    // Comparing the whole rest also catches a condition too many, which would narrow the
    // targeting, not just one that is missing.
    EXPECT_EQ(Lines(file + 1, job.lines.end()), c.conditions);
    const bool unsaid = c.conditions == Lines{"OnlyIf=0=1"};
    // Targeting that cannot be said counts once for the item, however many filters it has.
    EXPECT_EQ(job.left_out, unsaid ? 1 : 0);
    // The comment is compared with the filters' source text character for character, so the import
    // has to write attributes back in their order and close empty elements with "/>".
    if (unsaid) {
      // The filters, whole, on the comment line above the section.
      EXPECT_NE(std::find(job.lines.begin(), job.lines.end(), "; <Filters>" + c.filters + "</Filters>"),
                job.lines.end());
    }
  }
}

TEST(PreferenceImportTest, RemovalWhenNoLongerAppliedKeepsAStateFile) {
  const ImportedJob with = Import(Item("targetPath=\"C:\\x\" shortcutPath=\"C:\\a\"", "",
                                       "name=\"A\" uid=\"{U}\" removePolicy=\"1\""));
  EXPECT_NE(std::find(with.lines.begin(), with.lines.end(),
                      "StateFile=%LOCALAPPDATA%\\Linkwright\\policy-shortcuts.state"),
            with.lines.end());
  // A computer item's removal: the system's state, in the common folder.
  PreferenceFile machine{"GPO\\Machine\\Preferences\\Shortcuts\\Shortcuts.xml",
                         ReadXmlDocument(Document(Item("targetPath=\"C:\\x\" shortcutPath=\"C:\\a\"", "",
                                                       "name=\"A\" uid=\"{U}\" removePolicy=\"1\"")))};
  // The item is the same as the one above. The Machine\Preferences folder in the file's name marks
  // it as a computer item, and the state then goes under ProgramData instead of one user's
  // LOCALAPPDATA.
  const ImportedJob system = ImportPreferenceItems("GPO", {machine});
  EXPECT_NE(std::find(system.lines.begin(), system.lines.end(),
                      "StateFile=%ProgramData%\\Linkwright\\policy-shortcuts.state"),
            system.lines.end());
  // Without removePolicy no state file may be named at all, whatever its path, so the test looks
  // for the key alone.
  const ImportedJob without = Import(Item("targetPath=\"C:\\x\" shortcutPath=\"C:\\a\""));
  EXPECT_TRUE(std::none_of(without.lines.begin(), without.lines.end(),
                           [](const std::string& line) { return line.rfind("StateFile=", 0) == 0; }));
}

TEST(PreferenceImportTest, APolicyFolderGivesEveryShortcutsFileInPathOrder) {
  FakePlatform fake;
  const std::string user = Document(Item("targetPath=\"C:\\u.exe\" shortcutPath=\"%DesktopDir%\\U\""));
  const std::string machine = Document(Item("targetPath=\"C:\\m.exe\" shortcutPath=\"%CommonDesktopDir%\\M\""));
  fake.files.AddFolder("C:\\Backup");
  // The user's file is added before the machine's, the reverse of the order expected below, so
  // that the order files were added in cannot pass for path order.
  fake.files.AddFile("C:\\Backup\\{GPO}\\DomainSysvol\\GPO\\User\\Preferences\\Shortcuts\\Shortcuts.xml", user);
  fake.files.AddFile("C:\\Backup\\{GPO}\\DomainSysvol\\GPO\\Machine\\Preferences\\Shortcuts\\SHORTCUTS.XML", machine);
  fake.files.AddFile("C:\\Backup\\{GPO}\\DomainSysvol\\GPO\\Machine\\Preferences\\Files\\Files.xml", "<Files/>");
  // The root element is never closed, so this cannot be read as XML. It must be reported without
  // stopping the import of the other files.
  fake.files.AddFile("C:\\Backup\\{GPO}\\broken\\Shortcuts.xml", "<Shortcuts>");
  Lines lines;
  // The 1 is the broken file. Files.xml is passed over by its name and is not counted, while
  // SHORTCUTS.XML is found in spite of its capitals.
  EXPECT_EQ(ImportPreferenceShortcuts(fake.files, fake.text, "C:\\Backup", lines), 1);
  Lines from;
  std::copy_if(lines.begin(), lines.end(), std::back_inserter(from), [](const std::string& line) {
    return line.rfind("; From ", 0) == 0 || line.rfind("; ! ", 0) == 0 || line.rfind("ShortcutFile=", 0) == 0;
  });
  EXPECT_EQ(from.size(), 5u);
  // "broken" comes before "DomainSysvol" only when letter case is ignored, as a capital D sorts
  // before a small b by character code. Only the start of the line is compared, since the reader's
  // own error text follows.
  EXPECT_EQ(from[0].rfind("; ! C:\\Backup\\{GPO}\\broken\\Shortcuts.xml was not imported: ", 0), 0u) << from[0];
  EXPECT_EQ(from[1], "; From C:\\Backup\\{GPO}\\DomainSysvol\\GPO\\Machine\\Preferences\\Shortcuts\\SHORTCUTS.XML: "
                     "the policy's computer items. Run this job for the machine (at start-up, as the system).");
  EXPECT_EQ(from[2], "ShortcutFile=#COMMONDESKTOP#\\M.lnk");
  EXPECT_EQ(from[3], "; From C:\\Backup\\{GPO}\\DomainSysvol\\GPO\\User\\Preferences\\Shortcuts\\Shortcuts.xml: "
                     "the policy's user items. Run this job as each user (at logon).");
  EXPECT_EQ(from[4], "ShortcutFile=#DESKTOP#\\U.lnk");

  // A file of its own; a name beyond ASCII gives the job a byte order mark.
  fake.files.AddFile("C:\\One.xml", Document(Item("targetPath=\"C:\\caf\xC3\xA9.exe\" shortcutPath=\"C:\\a\"")));
  // A file given directly is read whatever it is called; the name Shortcuts.xml matters only when
  // searching a folder. `lines` still holds the previous job here, and the check of the first line
  // fails unless the call replaces it.
  EXPECT_EQ(ImportPreferenceShortcuts(fake.files, fake.text, "C:\\One.xml", lines), 0);
  // The mark is part of the first comment line, not a line of its own, so it comes first in the
  // file once the lines are written out.
  EXPECT_EQ(lines.front().rfind("\xEF\xBB\xBF; ", 0), 0u);
  EXPECT_NE(std::find(lines.begin(), lines.end(), "TargetFile=C:\\caf\xC3\xA9.exe"), lines.end());

  // A folder without any.
  fake.files.AddFolder("C:\\Empty");
  fake.files.AddFile("C:\\Empty\\x.txt", "");
  // Finding nothing counts as one thing left out, so a caller that looks only at the result does
  // not take an empty job for a complete import.
  EXPECT_EQ(ImportPreferenceShortcuts(fake.files, fake.text, "C:\\Empty", lines), 1);
  EXPECT_EQ(lines.back(), "; ! No Shortcuts.xml was found under C:\\Empty");
}

}  // namespace
}  // namespace lw
