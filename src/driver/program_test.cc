#include "driver/program.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <new>
#include <regex>
#include <set>
#include <stdexcept>

#include <nlohmann/json.hpp>

#include "common/errors.h"
#include "driver/json_report.h"
#include "driver/screens.h"
#include "jobs/run_log.h"
#include "platform/fake/fake_platform.h"
#include "platform/process.h"

namespace lw {
namespace {

using Lines = std::vector<std::string>;

const Lines kBanner = {"", "Orvel Linkwright", "", "", ""};
// The help screen with `command` as the program's name.
Lines Help(const std::string& command) {
  return {
      "",
      "This program will create shortcuts that are defined in an INI file.",
      "Specify the name of the INI file you want to use on the command line",
      "Use " + command + " /D to dump LW_DEMO.INI to disk as an example.",
      "",
      "Special variables (known as Varisigns) may be used in the INI file.",
      "Use " + command + " /L to list the available tokens and their values.",
      command + " /? will show this help screen.",
      "",
      "Visit us on the web: https://linkwright.example.org",
      "",
      "Use " + command + " /C JOB to see what the INI file JOB would do, without doing it.",
      "Use " + command + " /E FOLDER to print an INI file for the shortcuts in FOLDER.",
      "Use " + command + " /I FILE to print an INI file for the policy shortcuts in FILE.",
      "Use " + command + " --json JOB or --json /C JOB to print a JSON report instead.",
      command + " --version will show the version number.",
      "Every INI file key is described in job-files.md, in the docs folder",
      "that comes with the program.",
      "",
  };
}

Lines Join(std::initializer_list<Lines> parts) {
  Lines all;
  for (const Lines& p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}

// The fake clock's moment (Saturday 5 January 2002, 09:05:03) in the US
// English settings of the fake, followed by the two blanks of a log line.
const char kStamp[] = "1/5/2002 9:05:03 AM  ";

// A job file C:\Jobs\job.ini in a fake platform. Token replacement is off
// unless a test turns it on, so that most tests see the texts as written.
class ShortcutRunTest : public ::testing::Test {
 protected:
  static constexpr const char* kJob = "C:\\Jobs\\job.ini";

  void SetUp() override {
    fake_.files.program_path = "C:\\Tools\\LWBUILD.EXE";
    fake_.files.current_folder = "C:\\Jobs";
    fake_.files.AddFolder("C:\\Jobs");
    fake_.files.AddFolder("C:\\Links");
    fake_.files.AddFolder("C:\\Logs");
    fake_.files.AddFile(kJob, "; job");
    Config("KeepLog", "1");
    Config("LogFile", "C:\\Logs\\run.log");
    Config("DisableReplacements", "1");
  }

  void Config(const std::string& key, const std::string& value) {
    fake_.profile.Set(kJob, "CONFIG", key, value);
  }
  void Section(int n, const std::string& key, const std::string& value) {
    fake_.profile.Set(kJob, "SHORTCUT" + std::to_string(n), key, value);
  }
  // A valid section n writing C:\Links\<n>.lnk.
  void ValidSection(int n) {
    Section(n, "TargetFile", "C:\\Apps\\app" + std::to_string(n) + ".exe");
    Section(n, "ShortcutFile", LinkPath(n));
  }
  static std::string LinkPath(int n) { return "C:\\Links\\" + std::to_string(n) + ".lnk"; }

  // Runs the program as if started as "lwb" (the name the POSIX messages use).
  int Run(const std::vector<std::string>& params = {kJob}) {
    return RunShortcutProgram(fake_, params, "lwb");
  }

  // The log's lines without their line ends; each must start with the stamp.
  Lines LogLines() {
    Lines lines;
    std::string text = fake_.files.Content("C:\\Logs\\run.log");
    size_t start = 0;
    for (size_t k; (k = text.find("\r\n", start)) != std::string::npos; start = k + 2) {
      std::string line = text.substr(start, k - start);
      EXPECT_EQ(line.rfind(kStamp, 0), 0u) << line;
      lines.push_back(line.substr(std::string(kStamp).size()));
    }
    EXPECT_EQ(start, text.size());
    return lines;
  }

  std::vector<std::string> SavedPaths() {
    std::vector<std::string> paths;
    for (const auto& s : fake_.links.saved) paths.push_back(s.path);
    return paths;
  }

  FakePlatform fake_;
};

// The closing line of a run, on the console and in the log.
std::string Done(int created, int failed = 0, int updated = 0, int unchanged = 0, int deleted = 0,
                 int skipped = 0) {
  return "Done: " + std::to_string(created) + " created, " + std::to_string(updated) +
         " updated, " + std::to_string(unchanged) + " unchanged, " + std::to_string(deleted) +
         " deleted, " + std::to_string(skipped) + " skipped, " + std::to_string(failed) + " failed";
}

// Log lines of a section that was read and written.
Lines WrittenLog(int n, const std::string& link, bool tokens_off = true) {
  std::string s = std::to_string(n);
  return {tokens_off ? "==> Varisigns are disabled, and may not be used."
                     : "==> Varisigns are enabled, and may be used.",
          "==> Trying to create Shortcut " + s + ", file is", "    " + link,
          "   - Created shortcut [SHORTCUT" + s + "] defined in C:\\Jobs\\job.ini"};
}

TEST_F(ShortcutRunTest, RunsEverySectionAndReportsEachStep) {
  Config("NumberOfShortcuts", "2");
  ValidSection(1);
  ValidSection(2);
  Section(2, "Arguments", "%WINDIR% #DESKTOP#");
  Section(2, "Description", "Two");
  Section(2, "ShowWindow", "2");
  Section(2, "IconFile", "C:\\icons.dll");
  Section(2, "IconIndex", "-3");
  Section(2, "WorkingDirectory", "C:\\Work");
  Section(2, "HotKey_Ctrl", "1");
  Section(2, "HotKey_Alt", "1");
  Section(2, "HotKey_Char", "N");

  EXPECT_EQ(Run(), kExitDone);
  EXPECT_EQ(fake_.console.lines, Join({kBanner,
                                       {"Created [SHORTCUT1]: " + LinkPath(1),
                                        "Created [SHORTCUT2]: " + LinkPath(2), Done(2)}}));
  EXPECT_EQ(LogLines(), Join({WrittenLog(1, LinkPath(1)), WrittenLog(2, LinkPath(2)), {Done(2)}}));
  EXPECT_EQ(fake_.com.calls, (Lines{"CoInitialize", "CoUninitialize"}));

  ASSERT_EQ(fake_.links.saved.size(), 2u);
  const LinkProperties& p = fake_.links.saved[1].props;
  EXPECT_EQ(fake_.links.saved[1].path, LinkPath(2));
  EXPECT_EQ(p.target, "C:\\Apps\\app2.exe");
  EXPECT_EQ(p.arguments, "%WINDIR% #DESKTOP#");  // replacements are off
  EXPECT_EQ(p.description, "Two");
  EXPECT_EQ(p.show_command, 3);
  EXPECT_EQ(p.icon_path, "C:\\icons.dll");
  EXPECT_EQ(p.icon_index, -3);
  EXPECT_EQ(p.working_directory, "C:\\Work");
  EXPECT_EQ(p.hotkey, 0x064E);
}

TEST_F(ShortcutRunTest, CountBelowOneStillHandlesTheFirstSectionOnly) {
  ValidSection(1);
  ValidSection(2);
  for (const char* count : {"0", "-1", "", "1", "abc"}) {
    fake_.links.saved.clear();
    Config("NumberOfShortcuts", count);
    EXPECT_EQ(Run(), kExitDone) << count;
    EXPECT_EQ(SavedPaths(), (Lines{LinkPath(1)})) << count;
  }
}

TEST_F(ShortcutRunTest, MissingSectionIsReportedAndTheRunGoesOn) {
  Config("NumberOfShortcuts", "3");
  ValidSection(1);
  Section(2, "TargetFile", "C:\\Apps\\no-link-file.exe");  // ShortcutFile missing
  ValidSection(3);
  ValidSection(4);  // beyond the count: never read, and the run says so

  EXPECT_EQ(Run(), kExitSectionFailed);
  EXPECT_EQ(SavedPaths(), (Lines{LinkPath(1), LinkPath(3)}));
  const std::string beyond = "Warning [Config]: [SHORTCUT4] is beyond NumberOfShortcuts=3 and is never read";
  EXPECT_EQ(fake_.console.lines,
            Join({kBanner,
                  {beyond, "Created [SHORTCUT1]: " + LinkPath(1),
                   "Error reading [SHORTCUT2]: ShortcutFile missing",
                   "Created [SHORTCUT3]: " + LinkPath(3), Done(2, 1)}}));
  EXPECT_EQ(LogLines(), Join({{"==> " + beyond}, WrittenLog(1, LinkPath(1)),
                              {"==> INI File error reading section [SHORTCUT2]"},
                              WrittenLog(3, LinkPath(3)), {Done(2, 1)}}));
}

TEST_F(ShortcutRunTest, FailedWriteGivesTheCodeInTheLog) {
  ValidSection(1);
  fake_.links.result = static_cast<int32_t>(0x80070003);
  EXPECT_EQ(Run(), kExitSectionFailed);
  const std::string why = "0x80070003: the folder does not exist; ForceDir=1 creates it";
  EXPECT_EQ(fake_.console.lines, Join({kBanner,
                                       {"Error creating [SHORTCUT1]: " + LinkPath(1), "   " + why,
                                        Done(0, 1)}}));
  Lines log = LogLines();
  ASSERT_EQ(log.size(), 6u);
  EXPECT_EQ(log[3], "   - Error -2147024893 creating shortcut in [SHORTCUT1]");
  EXPECT_EQ(log[4], "     " + why);
  EXPECT_EQ(log[5], Done(0, 1));
}

TEST_F(ShortcutRunTest, PositiveResultIsAFailureToo) {
  ValidSection(1);
  fake_.links.result = 1;  // S_FALSE
  EXPECT_EQ(Run(), kExitSectionFailed);
  EXPECT_EQ(LogLines()[3], "   - Error 1 creating shortcut in [SHORTCUT1]");
}

TEST_F(ShortcutRunTest, OneFailureAmongSuccessesStillFailsTheRun) {
  Config("NumberOfShortcuts", "2");
  ValidSection(1);
  ValidSection(2);
  Section(2, "ShortcutFile", "");
  EXPECT_EQ(Run(), kExitSectionFailed);
  EXPECT_EQ(SavedPaths(), (Lines{LinkPath(1)}));
}

TEST_F(ShortcutRunTest, RefusedCountIsReportedWithoutBanner) {
  ValidSection(1);
  for (const char* count : {"-2", "-100"}) {
    fake_.console.lines.clear();
    fake_.files.AddFile("C:\\Logs\\run.log", "");
    Config("NumberOfShortcuts", count);
    Config("Quiet", "0");
    EXPECT_EQ(Run(), kExitBadSettings);
    const std::string message = std::string("Error - invalid NumberOfShortcuts in INI file: ") + count;
    EXPECT_EQ(fake_.console.lines, (Lines{message}));
    EXPECT_EQ(LogLines(), (Lines{message}));
    EXPECT_TRUE(fake_.links.saved.empty());
    EXPECT_TRUE(fake_.com.calls.empty());

    // Quiet keeps it off the console, not out of the log.
    fake_.console.lines.clear();
    fake_.files.AddFile("C:\\Logs\\run.log", "");
    Config("Quiet", "1");
    EXPECT_EQ(Run(), kExitBadSettings);
    EXPECT_TRUE(fake_.console.lines.empty());
    EXPECT_EQ(LogLines(), (Lines{message}));
  }
}

TEST_F(ShortcutRunTest, QuietRunPrintsNothingAndStillLogs) {
  Config("Quiet", "1");
  Config("NumberOfShortcuts", "3");
  ValidSection(1);  // written
  Section(2, "TargetFile", "x");  // not read
  ValidSection(3);
  Section(3, "ForceDir", "1");
  Section(3, "ShortcutFile", "C:\\Locked\\3.lnk");  // folder cannot be made
  fake_.files.read_only.insert("C:\\LOCKED");
  fake_.links.result = 0;

  EXPECT_EQ(Run(), kExitSectionFailed);
  EXPECT_TRUE(fake_.console.lines.empty());
  Lines log = LogLines();
  EXPECT_EQ(log.size(), 4u + 1u + 5u + 1u);
  EXPECT_EQ(log[4], "==> INI File error reading section [SHORTCUT2]");
  EXPECT_EQ(log[8], "   - Unable to create directory path: C:\\Locked\\");
}

TEST_F(ShortcutRunTest, ForceDirCreatesMissingFoldersOutermostFirst) {
  ValidSection(1);
  Section(1, "ForceDir", "1");
  Section(1, "ShortcutFile", "C:\\Links\\A\\B\\1.lnk");
  EXPECT_EQ(Run(), kExitDone);
  EXPECT_EQ(fake_.files.made_folders, (Lines{"C:\\Links\\A", "C:\\Links\\A\\B"}));
  EXPECT_EQ(SavedPaths(), (Lines{"C:\\Links\\A\\B\\1.lnk"}));
}

// A file system in which folders can vanish (another process removing them)
// and which counts how often the run looks for a folder.
class VanishingFolders : public FakeFileSystem {
 public:
  bool FolderExists(const std::string& path) override {
    ++looked_for[path];
    return gone.count(path) == 0 && FakeFileSystem::FolderExists(path);
  }
  bool MakeFolder(const std::string& path) override {
    if (gone.erase(path) != 0) {
      made_folders.push_back(path);
      return true;
    }
    return FakeFileSystem::MakeFolder(path);
  }
  std::set<std::string> gone;
  std::map<std::string, int> looked_for;
};

// Saves only into a folder that exists, as the shell does; the folder goes
// away after the save numbered `vanish_after`.
class FolderCheckingSaver : public FakeLinkSaver {
 public:
  explicit FolderCheckingSaver(VanishingFolders& files) : files_(files) {}
  int32_t Save(const LinkProperties& props, const std::string& link_path) override {
    const std::string folder = link_path.substr(0, link_path.rfind('\\'));
    const bool there = files_.gone.count(folder) == 0 && files_.FakeFileSystem::FolderExists(folder);
    result = there ? 0 : static_cast<int32_t>(0x80070003);
    FakeLinkSaver::Save(props, link_path);
    if (there && static_cast<int>(saved.size()) == vanish_after) files_.gone.insert(folder);
    return result;
  }
  int vanish_after = -1;

 private:
  VanishingFolders& files_;
};

TEST_F(ShortcutRunTest, ForceDirLooksForASharedFolderOnceAndMakesAVanishedOneAgain) {
  VanishingFolders files;
  files.AddFolder("C:\\Jobs");
  files.AddFolder("C:\\Logs");
  files.AddFolder("C:\\Links");
  files.current_folder = "C:\\Jobs";
  files.AddFile(kJob, "; job");
  FolderCheckingSaver saver(files);
  fake_.platform.files = &files;
  fake_.platform.links = &saver;
  Config("Quiet", "1");
  Config("NumberOfShortcuts", "4");
  for (int n = 1; n <= 4; ++n) {
    ValidSection(n);
    Section(n, "ForceDir", "1");
    Section(n, "ShortcutFile", "C:\\Links\\G\\" + std::to_string(n) + ".lnk");
  }
  // Sections 2 to 4 take the folder that section 1 made as there.
  EXPECT_EQ(Run(), kExitDone);
  EXPECT_EQ(files.looked_for["C:\\Links\\G"], 1);
  EXPECT_EQ(files.made_folders, (Lines{"C:\\Links\\G"}));
  EXPECT_EQ(saver.saved.size(), 4u);

  // Removed after section 2's link: section 3's write fails, the folder is
  // made again as for a first section, and the write is tried once more.
  files.AddFile("C:\\Logs\\run.log", "");
  files.gone.insert("C:\\Links\\G");
  files.made_folders.clear();
  files.looked_for.clear();
  saver.saved.clear();
  saver.vanish_after = 2;
  EXPECT_EQ(Run(), kExitDone);
  EXPECT_EQ(files.made_folders, (Lines{"C:\\Links\\G", "C:\\Links\\G"}));
  EXPECT_EQ(files.looked_for["C:\\Links\\G"], 2);
  Lines saved;
  for (const auto& link : saver.saved) saved.push_back(link.path);
  EXPECT_EQ(saved, (Lines{"C:\\Links\\G\\1.lnk", "C:\\Links\\G\\2.lnk", "C:\\Links\\G\\3.lnk",
                          "C:\\Links\\G\\3.lnk", "C:\\Links\\G\\4.lnk"}));
  // Reported as a first write would be: created, nothing failed.
  const std::string log = files.Content("C:\\Logs\\run.log");
  EXPECT_NE(log.find("   - Created shortcut [SHORTCUT3] defined in"), std::string::npos);
  EXPECT_EQ(log.find("Error"), std::string::npos);
  EXPECT_NE(log.find(Done(4)), std::string::npos);
}

TEST_F(ShortcutRunTest, ForceDirFailureIsReportedAndTheWriteStillTried) {
  struct Case {
    const char* link_file;
    const char* folder;
  };
  // An unwritable parent makes creation fail, at the first level or deeper.
  const Case cases[] = {{"C:\\Locked\\1.lnk", "C:\\Locked\\"},
                        {"C:\\Locked\\Sub\\1.lnk", "C:\\Locked\\Sub\\"}};
  fake_.files.read_only.insert("C:\\LOCKED");
  for (const Case& c : cases) {
    fake_.console.lines.clear();
    fake_.links.saved.clear();
    fake_.files.AddFile("C:\\Logs\\run.log", "");
    ValidSection(1);
    Section(1, "ForceDir", "1");
    Section(1, "ShortcutFile", c.link_file);
    EXPECT_EQ(Run(), kExitDone) << c.link_file;  // the fake saver accepts the write
    EXPECT_EQ(fake_.console.lines,
              Join({kBanner,
                    {std::string("Unable to create directory path: ") + c.folder,
                     std::string("Created [SHORTCUT1]: ") + c.link_file, Done(1)}}))
        << c.link_file;
    Lines log = LogLines();
    ASSERT_EQ(log.size(), 6u);
    EXPECT_EQ(log[3], std::string("   - Unable to create directory path: ") + c.folder);
    EXPECT_EQ(SavedPaths(), (Lines{c.link_file}));
  }
}

TEST_F(ShortcutRunTest, ForceDirOffCreatesNothing) {
  ValidSection(1);
  Section(1, "ShortcutFile", "C:\\Missing\\1.lnk");
  fake_.links.result = static_cast<int32_t>(0x80070003);
  EXPECT_EQ(Run(), kExitSectionFailed);
  EXPECT_TRUE(fake_.files.made_folders.empty());
}

TEST_F(ShortcutRunTest, RelativeJobFileIsLoggedAbsolute) {
  ValidSection(1);
  fake_.files.AddFile("job.ini");  // the fake's existence test does not resolve relative names
  EXPECT_EQ(Run({"job.ini"}), kExitDone);
  const Lines log = LogLines();
  ASSERT_GE(log.size(), 2u);
  EXPECT_EQ(log[log.size() - 2], "   - Created shortcut [SHORTCUT1] defined in C:\\Jobs\\job.ini");
}

// The job file's encoding decides the run's text before anything of the job
// is read: a run and a check both hand the platform the job's full path, and
// go on in the platform of the text form it chose.
TEST_F(ShortcutRunTest, TheJobFileChoosesTheRunsTextFirst) {
  ValidSection(1);
  fake_.files.AddFile("job.ini");
  fake_.text.unicode_job_files = {kJob};
  EXPECT_EQ(Run({"job.ini"}), kExitDone);
  EXPECT_EQ(Run({"/C", "job.ini"}), kExitDone);
  EXPECT_EQ(fake_.text.job_files, Lines({kJob, kJob}));
  using F = TextForm;
  EXPECT_EQ(fake_.text_forms, std::vector<F>({F::kSystemCodePage, F::kUtf8, F::kSystemCodePage, F::kUtf8}));
}

// An export's text is UTF-8, so it lists and reads names as a Unicode run
// does; its folder comes over from the system's code page.
TEST_F(ShortcutRunTest, AnExportIsAUnicodeRun) {
  fake_.files.AddFolder("C:\\Men\xFC");
  EXPECT_EQ(Run({"/E", "C:\\Men\xFC"}), kExitDone);
  EXPECT_EQ(fake_.text_forms, std::vector<TextForm>({TextForm::kSystemCodePage, TextForm::kUtf8}));
  ASSERT_FALSE(fake_.console.lines.empty());
  EXPECT_EQ(fake_.console.lines.front(), "\xEF\xBB\xBF; The shortcuts under C:\\Men\xC3\xBC, exported by Linkwright");
}

// A --json run prints its report alone, one line of UTF-8, even when the
// job asks for quiet, and logs exactly what the run without it logs.
TEST_F(ShortcutRunTest, AJsonRunPrintsItsReportAloneAndLogsAsUsual) {
  Config("NumberOfShortcuts", "2");
  ValidSection(1);
  Section(1, "Description", "Men\xFC");  // the system's code page
  Section(2, "TargetFile", "x");           // not read
  EXPECT_EQ(Run(), kExitSectionFailed);
  const Lines plain_log = LogLines();
  fake_.text_forms.clear();

  for (const char* quiet : {"0", "1"}) {
    Config("Quiet", quiet);
    fake_.files.AddFile("C:\\Logs\\run.log", "");
    fake_.console.lines.clear();
    EXPECT_EQ(Run({"--json", kJob}), kExitSectionFailed);
    EXPECT_EQ(LogLines(), plain_log);
    ASSERT_EQ(fake_.console.lines.size(), 1u);
    const nlohmann::json doc = nlohmann::json::parse(fake_.console.lines[0]);
    EXPECT_EQ(doc["mode"], "run");
    EXPECT_EQ(doc["job_file"], kJob);
    EXPECT_EQ(doc["exit_code"], kExitSectionFailed);
    ASSERT_EQ(doc["sections"].size(), 2u);
    EXPECT_EQ(doc["sections"][0]["outcome"], "Created");
    EXPECT_EQ(doc["sections"][1]["outcome"], "Error reading");
    EXPECT_EQ(doc["sections"][1]["reason"], "ShortcutFile missing");
    EXPECT_EQ(doc["counts"]["created"], 1);
    EXPECT_EQ(doc["counts"]["failed"], 1);
  }
  // The report goes out through the platform's UTF-8 console.
  EXPECT_NE(std::find(fake_.text_forms.begin(), fake_.text_forms.end(), TextForm::kUtf8),
            fake_.text_forms.end());
}

TEST_F(ShortcutRunTest, AJsonReportIsUtf8WhateverItsTextsHold) {
  FakeRunText system_text;
  RunReport report;
  report.job_file = "C:\\Jobs\\Men\xFC.ini";  // the system's code page
  SectionPlan plan;
  plan.number = 3;
  plan.action = SectionAction::kSkip;
  plan.spec.link_file = "C:\\Links\\a.lnk";
  // The value of a condition may hold "=" itself.
  plan.condition = "OnlyIf=%MODE%=a";
  report.sections.push_back(OutcomeOf(plan, SectionResult::kSkipped, "Skipped"));
  plan.action = SectionAction::kWrite;
  SectionOutcome failed = OutcomeOf(plan, SectionResult::kFailed, "Error creating");
  failed.code = static_cast<int32_t>(0x80070005);
  failed.reason = "\xC3";  // not UTF-8, nor made so
  report.sections.push_back(failed);

  FakeRunText utf8_text(TextForm::kUtf8);
  const nlohmann::json doc = nlohmann::json::parse(JsonReportText(report, "check", 5, utf8_text));
  EXPECT_EQ(doc["job_file"], "C:\\Jobs\\Men\xEF\xBF\xBD.ini");  // U+FFFD
  EXPECT_EQ(doc["sections"][0]["condition"], nlohmann::json({{"key", "OnlyIf"}, {"value", "%MODE%=a"}}));
  EXPECT_EQ(doc["sections"][0]["section"], "SHORTCUT3");
  EXPECT_EQ(doc["sections"][1]["code"], "0x80070005");
  EXPECT_EQ(doc["sections"][1]["reason"], "\xEF\xBF\xBD");
  EXPECT_EQ(doc["counts"]["warnings"], 0);
  // In the system's code page the texts are converted.
  const nlohmann::json converted = nlohmann::json::parse(JsonReportText(report, "run", 5, system_text));
  EXPECT_EQ(converted["job_file"], "C:\\Jobs\\Men\xC3\xBC.ini");
  EXPECT_FALSE(converted["counts"].contains("warnings"));
}

TEST_F(ShortcutRunTest, LogOffTouchesNoFile) {
  Config("KeepLog", "0");
  ValidSection(1);
  EXPECT_EQ(Run(), kExitDone);
  EXPECT_FALSE(fake_.files.Has("C:\\Logs\\run.log"));
  EXPECT_EQ(fake_.files.append_calls, 0);
}

TEST_F(ShortcutRunTest, DefaultLogGoesBesideTheProgram) {
  Config("LogFile", "   ");
  ValidSection(1);
  EXPECT_EQ(Run(), kExitDone);
  EXPECT_NE(fake_.files.Content("C:\\Tools\\LW_LOG.TXT").find("Created shortcut [SHORTCUT1]"),
            std::string::npos);
}

// LogFormat=CMTrace logs the plain log's messages, one record per event,
// typed as the console names the event: failures errors, warnings
// warnings, a closing line that counts failures an error.
TEST_F(ShortcutRunTest, ACMTraceLogHoldsThePlainLogsMessagesOneRecordPerEvent) {
  Config("NumberOfShortcuts", "3");
  ValidSection(1);
  Section(1, "Descripton", "typo");
  Section(2, "TargetFile", "C:\\x.exe");  // no ShortcutFile
  ValidSection(3);
  EXPECT_EQ(Run(), kExitSectionFailed);
  const Lines plain = LogLines();
  ASSERT_EQ(plain.size(), 11u);

  Config("LogFile", "C:\\Logs\\cm.log");
  Config("logformat", "cmTrace");
  fake_.clock.now.utc_offset_minutes = 60;
  EXPECT_EQ(Run(), kExitSectionFailed);
  const std::string text = fake_.files.Content("C:\\Logs\\cm.log");
  const std::regex record(
      R"re(<!\[LOG\[(.*)\]LOG\]!><time="09:05:03\.007-60" date="01-05-2002" component="Linkwright" )re"
      R"re(context="" type="([123])" thread="4242" file="">\r\n)re");
  Lines messages;
  std::string types;
  size_t covered = 0;  // the records are the whole file
  for (std::sregex_iterator it(text.begin(), text.end(), record), end; it != end; ++it) {
    covered += static_cast<size_t>(it->length());
    messages.push_back((*it)[1]);
    types += (*it)[2].str();
  }
  EXPECT_EQ(covered, text.size());
  // A section's lines, from its first to its outcome, are one record; its
  // warning, the section not read and the closing line are one each.
  auto lines = [&](size_t from, size_t to) { return Lines(plain.begin() + from, plain.begin() + to); };
  EXPECT_EQ(messages, (Lines{CMTraceMessage(lines(0, 4)), plain[4], plain[5], CMTraceMessage(lines(6, 10)),
                             plain[10]}));
  EXPECT_EQ(messages[0],
            "==> Varisigns are disabled, and may not be used. ==> Trying to create Shortcut 1, file is "
            "C:\\Links\\1.lnk - Created shortcut [SHORTCUT1] defined in C:\\Jobs\\job.ini");
  EXPECT_EQ(types, "12313");
}

// A LogFormat this version does not know: the run warns once, on the
// console and in the log, and keeps the plain lines.
TEST_F(ShortcutRunTest, AnUnknownLogFormatIsToldOnceAndTheLogStaysPlain) {
  Config("LogFormat", "CMTrase");
  ValidSection(1);
  EXPECT_EQ(Run(), kExitDone);
  const std::string warning = "Warning [Config]: LogFormat=CMTrase is not CMTrace: the log keeps its usual lines";
  EXPECT_EQ(std::count(fake_.console.lines.begin(), fake_.console.lines.end(), warning), 1);
  const Lines log = LogLines();  // every line plain, with its stamp
  ASSERT_FALSE(log.empty());
  EXPECT_EQ(log.front(), "==> " + warning);
  EXPECT_EQ(std::count(log.begin(), log.end(), "==> " + warning), 1);
}

TEST_F(ShortcutRunTest, ReplacementsReachEveryFieldAndTheLogPathBeforeTheFirstLine) {
  fake_.environment.block = {"LOGDIR=C:\\Logs", "WORD=expanded"};
  Config("DisableReplacements", "0");
  Config("LogFile", "%LOGDIR%\\tokens.log");
  Config("NumberOfShortcuts", "2");
  // SHORTCUT1 is missing: its line is the first one logged.
  Section(2, "TargetFile", "C:\\%WORD%\\t.exe");
  Section(2, "WorkingDirectory", "%WORD%-dir");
  Section(2, "Description", "%WORD%-desc");
  Section(2, "ShortcutFile", "C:\\Links\\%WORD%.lnk");
  Section(2, "IconFile", "%WORD%.ico");
  Section(2, "Arguments", "%WORD%-args");

  EXPECT_EQ(Run(), kExitSectionFailed);
  EXPECT_FALSE(fake_.files.Has("%LOGDIR%\\tokens.log"));
  const std::string log = fake_.files.Content("C:\\Logs\\tokens.log");
  EXPECT_NE(log.find("==> INI File error reading section [SHORTCUT1]"), std::string::npos) << log;
  EXPECT_NE(log.find("==> Varisigns are enabled, and may be used."), std::string::npos) << log;
  EXPECT_NE(log.find("    C:\\Links\\expanded.lnk"), std::string::npos) << log;

  ASSERT_EQ(fake_.links.saved.size(), 1u);
  const FakeLinkSaver::Saved& s = fake_.links.saved[0];
  EXPECT_EQ(s.path, "C:\\Links\\expanded.lnk");
  EXPECT_EQ(s.props.target, "C:\\expanded\\t.exe");
  EXPECT_EQ(s.props.working_directory, "expanded-dir");
  EXPECT_EQ(s.props.description, "expanded-desc");
  EXPECT_EQ(s.props.icon_path, "expanded.ico");
  EXPECT_EQ(s.props.arguments, "expanded-args");
  // The engine's COM apartment encloses the driver's.
  EXPECT_EQ(fake_.com.calls,
            (Lines{"CoInitialize", "CoInitialize", "CoUninitialize", "CoUninitialize"}));
}

TEST_F(ShortcutRunTest, CreatedFilesTakeTheSystemsPathFormAndLinkFieldsDoNot) {
  // A system whose paths are POSIX: the link file and the log are printed,
  // logged and written in that form; what the link holds is the job's text.
  fake_.files.posix_path_form = true;
  Config("DisableReplacements", "0");
  Config("LogFile", "C:\\Logs\\run.log");
  Section(1, "TargetFile", "C:\\Apps\\Caf\xE9.exe");
  Section(1, "WorkingDirectory", "C:\\Apps");
  Section(1, "ShortcutFile", "C:\\Links\\Caf\xE9.lnk");
  EXPECT_EQ(Run(), kExitDone);
  const std::string shown = "C:/Links/Caf\xC3\xA9.lnk";
  EXPECT_EQ(fake_.console.lines, Join({kBanner, {"Created [SHORTCUT1]: " + shown, Done(1)}}));
  EXPECT_EQ(SavedPaths(), (Lines{shown}));
  EXPECT_EQ(fake_.links.saved[0].props.target, "C:\\Apps\\Caf\xE9.exe");
  EXPECT_EQ(fake_.links.saved[0].props.working_directory, "C:\\Apps");
  EXPECT_EQ(LogLines(), Join({WrittenLog(1, shown, false), {Done(1)}}));
}

TEST_F(ShortcutRunTest, RefusedCountIsLoggedToTheExpandedLogPath) {
  fake_.environment.block = {"LOGDIR=C:\\Logs"};
  Config("DisableReplacements", "0");
  Config("LogFile", "%LOGDIR%\\tokens.log");
  Config("NumberOfShortcuts", "-5");
  EXPECT_EQ(Run(), kExitBadSettings);
  EXPECT_FALSE(fake_.files.Has("%LOGDIR%\\tokens.log"));
  EXPECT_NE(fake_.files.Content("C:\\Logs\\tokens.log")
                .find("Error - invalid NumberOfShortcuts in INI file: -5"),
            std::string::npos);
  // The engine was started and stopped again; the driver's apartment never was.
  EXPECT_EQ(fake_.com.calls, (Lines{"CoInitialize", "CoUninitialize"}));
}

TEST_F(ShortcutRunTest, UpdateTwiceLeavesTheLinkAloneTheSecondTime) {
  ValidSection(1);
  Section(1, "Action", "Update");
  Section(1, "Arguments", "/a");
  EXPECT_EQ(Run(), kExitDone);
  EXPECT_EQ(fake_.console.lines.back(), Done(1));
  const std::string first = fake_.files.Content(LinkPath(1));
  ASSERT_FALSE(first.empty());

  fake_.console.lines.clear();
  EXPECT_EQ(Run(), kExitDone);
  EXPECT_EQ(fake_.console.lines,
            Join({kBanner, {"Unchanged [SHORTCUT1]: " + LinkPath(1), Done(0, 0, 0, 1)}}));
  EXPECT_EQ(fake_.links.saved.size(), 1u);  // not written again
  const Lines log = LogLines();
  EXPECT_EQ(Lines(log.end() - 4, log.end()),
            (Lines{"==> Trying to update Shortcut 1, file is", "    " + LinkPath(1),
                   "   - Unchanged shortcut [SHORTCUT1] defined in C:\\Jobs\\job.ini", Done(0, 0, 0, 1)}));

  Section(1, "Arguments", "/b");
  fake_.console.lines.clear();
  EXPECT_EQ(Run(), kExitDone);
  EXPECT_EQ(fake_.console.lines[5], "Updated [SHORTCUT1]: " + LinkPath(1) + " (Arguments)");
  EXPECT_EQ(fake_.links.saved.size(), 2u);
}

TEST_F(ShortcutRunTest, DeleteRemovesALinkAndRefusesAnythingElse) {
  Config("NumberOfShortcuts", "3");
  for (int n = 1; n <= 3; ++n) {
    Section(n, "Action", "delete");
    Section(n, "ShortcutFile", LinkPath(n));
  }
  LinkProperties link;
  link.target = "C:\\x.exe";
  ASSERT_EQ(fake_.links.Save(link, LinkPath(1)), 0);
  fake_.files.AddFile(LinkPath(3), "a text file");
  fake_.links.saved.clear();

  EXPECT_EQ(Run(), kExitSectionFailed);
  EXPECT_EQ(fake_.console.lines,
            Join({kBanner,
                  {"Deleted [SHORTCUT1]: " + LinkPath(1), "Unchanged [SHORTCUT2]: " + LinkPath(2),
                   "Error deleting [SHORTCUT3]: " + LinkPath(3),
                   "   not a shell link: the file was left in place", Done(0, 1, 0, 1, 1)}}));
  EXPECT_EQ(fake_.files.removed, (Lines{LinkPath(1)}));
  EXPECT_TRUE(fake_.files.Has(LinkPath(3)));
  EXPECT_TRUE(fake_.links.saved.empty());
}

TEST_F(ShortcutRunTest, ForceDirWithABareFileNameNeedsNoFolder) {
  ValidSection(1);
  Section(1, "ForceDir", "1");
  Section(1, "ShortcutFile", "1.lnk");
  EXPECT_EQ(Run(), kExitDone);
  EXPECT_EQ(fake_.console.lines, Join({kBanner, {"Created [SHORTCUT1]: 1.lnk", Done(1)}}));
  for (const std::string& line : LogLines()) EXPECT_EQ(line.find("Unable"), std::string::npos) << line;
}

TEST_F(ShortcutRunTest, LinkPathStartingWithAnEmptyTokenFailsTheSection) {
  Config("DisableReplacements", "0");
  Config("NumberOfShortcuts", "2");
  ValidSection(1);
  Section(1, "ShortcutFile", "#STARTMENU#\\App.lnk");  // no Start menu on this system
  ValidSection(2);
  Section(2, "ShortcutFile", "C:\\Links\\#STARTMENU#x.lnk");  // not at the start: kept
  EXPECT_EQ(Run(), kExitSectionFailed);
  EXPECT_EQ(fake_.console.lines,
            Join({kBanner,
                  {"Error reading [SHORTCUT1]: ShortcutFile begins with #STARTMENU#, which is "
                   "empty on this system",
                   "Created [SHORTCUT2]: C:\\Links\\x.lnk", Done(1, 1)}}));
}

// Every call the fakes of the token providers' facts saw, as "area.Call" and
// how often.
std::map<std::string, int> FactCalls(FakePlatform& fake) {
  std::map<std::string, int> out;
  auto add = [&out](const char* area, const FakeCallLog& log) {
    for (const auto& [call, n] : log.calls) out[std::string(area) + "." + call] += n;
  };
  add("machine", fake.machine);
  add("printers", fake.printers);
  add("registry", fake.registry);
  add("adapters", fake.adapters);
  add("display", fake.display);
  add("os", fake.os);
  add("folders", fake.folders);
  add("wmi", fake.wmi);
  return out;
}

// A job asks the system only for the facts its fields use, each once per
// run however many sections use it: each job below has two sections with
// the same fields, and may make only the calls listed.
TEST_F(ShortcutRunTest, AJobAsksOnlyForTheFactsItsFieldsUse) {
  struct JobCase {
    const char* what;
    std::vector<std::pair<std::string, std::string>> fields;  // of both sections
    std::map<std::string, int> calls;
    int exit_code = kExitDone;
    std::vector<std::string> mode = {};  // a switch before the job file
  };
  fake_.environment.block = {"WHO=#COMPUTERNAME#"};
  fake_.folders.shell_folders[16] = "C:\\Links";  // the desktop
  fake_.folders.temp_folder = "C:\\Logs\\";
  const JobCase cases[] = {
      {"no tokens", {}, {}},
      {"folder, user and date tokens",
       {{"ShortcutFile", "#DESKTOP#\\#USERNAME# #DATECODE#.lnk"},
        {"Description", "made for #UserName# on #DATE# at #TIME#"},
        {"WorkingDirectory", "#desktop#"}},
       {{"folders.ShellFolderPath", 1}, {"machine.UserName", 1}}},
      {"a token in an environment variable", {{"Description", "on %WHO%"}},
       {{"machine.ComputerName", 1}}},
      {"a token in the log path", {{"~LogFile", "#WINTEMPDIR#\\run.log"}},
       {{"folders.TempFolder", 1}}},
      {"drives", {{"IconFile", "#HDD1#\\#CDROM1#.ico"}}, {{"machine.DriveTypeOf", 26}}},
      {"printers", {{"Description", "#DEFPRINTER# #PRINTER1#"}},
       {{"machine.IsNtFamily", 1},
        {"printers.EnumeratedDefaultPrinter", 1},
        {"printers.ProfileDefaultDevice", 1},
        {"printers.PrinterNames", 1}}},
      {"clipboard", {{"Arguments", "#CLIPBOARD#"}}, {{"machine.ClipboardText", 1}}},
      {"IP address", {{"Arguments", "#IPADDRESS#"}}, {{"machine.HostIpv4Address", 1}}},
      {"adapters", {{"Arguments", "#MACADDRESS1#"}}, {{"adapters.AdapterAddresses", 1}}},
      {"display", {{"Arguments", "#VIDEORES#"}}, {{"display.DisplayMode", 1}}},
      {"WMI", {{"Arguments", "#MODEL#"}}, {{"wmi.WmiPropertyValues", 1}}},
      {"registry", {{"Arguments", "#PROGRAMFILES# #REGOWNER#"}},
       {{"machine.IsNtFamily", 2}, {"registry.MachineRegistryValue", 3}}},
      {"a check of an empty leading folder token",
       {{"ShortcutFile", "#STARTMENU#\\App.lnk"}},
       {{"folders.ShellFolderPath", 1}},
       kExitSectionFailed,
       {"/C"}},
  };
  int number = 0;
  for (const JobCase& c : cases) {
    const std::string job = "C:\\Jobs\\job" + std::to_string(++number) + ".ini";
    fake_.files.AddFile(job, "; job");
    fake_.profile.Set(job, "CONFIG", "NumberOfShortcuts", "2");
    fake_.profile.Set(job, "CONFIG", "KeepLog", "1");
    fake_.profile.Set(job, "CONFIG", "LogFile", "C:\\Logs\\run.log");
    for (int n = 1; n <= 2; ++n) {
      const std::string section = "SHORTCUT" + std::to_string(n);
      fake_.profile.Set(job, section, "TargetFile", "C:\\Apps\\app.exe");
      fake_.profile.Set(job, section, "ShortcutFile", "C:\\Links\\" + std::to_string(n) + ".lnk");
      for (const auto& [key, value] : c.fields) {
        if (key[0] == '~') {
          fake_.profile.Set(job, "CONFIG", key.substr(1), value);
        } else {
          fake_.profile.Set(job, section, key, value);
        }
      }
    }
    fake_.machine.calls.clear();
    fake_.printers.calls.clear();
    fake_.registry.calls.clear();
    fake_.adapters.calls.clear();
    fake_.display.calls.clear();
    fake_.folders.calls.clear();
    fake_.wmi.calls.clear();
    std::vector<std::string> params = c.mode;
    params.push_back(job);
    EXPECT_EQ(Run(params), c.exit_code) << c.what;
    EXPECT_EQ(FactCalls(fake_), c.calls) << c.what;
  }
}

// The listing asks for everything.
TEST_F(ShortcutRunTest, ListingGathersEveryProvider) {
  EXPECT_EQ(Run({"/L"}), kExitDone);
  const std::map<std::string, int> calls = FactCalls(fake_);
  for (const char* call : {"machine.ClipboardText", "machine.ComputerName", "machine.DriveTypeOf",
                           "machine.HostIpv4Address", "machine.KeyboardState", "printers.PrinterNames",
                           "registry.MachineRegistryValue", "adapters.AdapterAddresses",
                           "display.DisplayMode", "os.Describe", "folders.ShellFolderPath", "folders.TempFolder",
                           "wmi.WmiPropertyValues"}) {
    EXPECT_TRUE(calls.count(call)) << call;
  }
  EXPECT_EQ(calls.at("wmi.WmiPropertyValues"), 3);
  EXPECT_EQ(calls.at("folders.ShellFolderPath"), 17);
}

TEST_F(ShortcutRunTest, CheckModeWritesNothing) {
  Config("NumberOfShortcuts", "2");
  ValidSection(1);
  Section(2, "TargetFile", "C:\\x.exe");
  Section(2, "ShortcutFile", "C:\\Missing\\2.lnk");
  Section(2, "HotKey_Chr", "Q");
  EXPECT_EQ(Run({"/WhatIf", kJob}), kExitSectionFailed);
  EXPECT_EQ(fake_.console.lines,
            Join({kBanner,
                  {"Would create [SHORTCUT1]: " + LinkPath(1),
                   "Warning [SHORTCUT1]: TargetFile C:\\Apps\\app1.exe does not exist",
                   // A section the run will fail at gets its errors first, and no "Would" line.
                   "Error [SHORTCUT2]: folder C:\\Missing\\ does not exist; ForceDir=1 creates it",
                   "Warning [SHORTCUT2]: unknown key HotKey_Chr (did you mean HotKey_Char?)",
                   "Warning [SHORTCUT2]: TargetFile C:\\x.exe does not exist",
                   "Check: 1 to create, 0 to update, 0 unchanged, 0 to delete, 0 skipped, 1 errors, "
                   "3 warnings"}}));
  EXPECT_TRUE(fake_.links.saved.empty());
  EXPECT_TRUE(fake_.files.made_folders.empty());
  EXPECT_EQ(fake_.files.append_calls, 0);
  // The apartment of the link object that makes the bytes a write would
  // put on disk, and nothing saved with it.
  EXPECT_EQ(fake_.com.calls, (Lines{"CoInitialize", "CoUninitialize"}));
}

// A check says what the run will find of its log and its state file, in the
// run's words, and still writes nothing; the run's own lines are compared
// with these end to end, on the real file systems.
TEST_F(ShortcutRunTest, CheckModeForeseesALogOrStateFileTheRunCannotWrite) {
  fake_.files.AddFolder("C:\\Locked");
  fake_.files.read_only.insert("C:\\LOCKED");
  fake_.files.AddFile("C:\\Logs\\old.log", "x");
  fake_.files.read_only.insert("C:\\LOGS\\OLD.LOG");
  fake_.files.AddFile("C:\\Blocker", "a file");
  const std::string kept = "; a run removes no shortcut and does not write the state";
  const struct {
    const char* key;
    const char* value;
    std::string line;  // empty: nothing to say
    int exit_code;
  } cases[] = {
      {"LogFile", "C:\\NoSuch\\run.log",
       "Warning - cannot write the log file C:\\NoSuch\\run.log: its folder C:\\NoSuch\\ does not exist", kExitDone},
      {"LogFile", "C:\\Logs", "Warning - cannot write the log file C:\\Logs: it is a folder", kExitDone},
      {"LogFile", "C:\\Logs\\old.log",
       "Warning - cannot write the log file C:\\Logs\\old.log: it cannot be opened for writing (read-only, no "
       "access, held by another program, or the disk is full)",
       kExitDone},
      {"LogFile", "C:\\Locked\\run.log",
       "Warning - cannot write the log file C:\\Locked\\run.log: it cannot be made in its folder (no access, or "
       "the disk is full)",
       kExitDone},
      {"LogFile", "C:\\Logs\\new.log", "", kExitDone},
      // The run makes a missing folder of the state file: only one it cannot make counts.
      {"StateFile", "C:\\Blocker\\sub\\apps.state",
       "Error - cannot lock the state file C:\\Blocker\\sub\\apps.state: its folder C:\\Blocker\\sub\\ does not "
       "exist" + kept,
       kExitSectionFailed},
      {"StateFile", "C:\\Locked\\new\\apps.state",
       "Error - cannot lock the state file C:\\Locked\\new\\apps.state: its folder C:\\Locked\\new\\ does not "
       "exist" + kept,
       kExitSectionFailed},
      {"StateFile", "C:\\Locked\\apps.state",
       "Error - cannot lock the state file C:\\Locked\\apps.state: it cannot be made in its folder (no access, or "
       "the disk is full)" + kept,
       kExitSectionFailed},
      {"StateFile", "C:\\Logs\\new\\apps.state", "", kExitDone},
  };
  ValidSection(1);
  for (const auto& c : cases) {
    Config("LogFile", "C:\\Logs\\run.log");
    Config("StateFile", "");
    Config(c.key, c.value);
    fake_.console.lines.clear();
    EXPECT_EQ(Run({"/C", kJob}), c.exit_code) << c.value;
    const Lines& lines = fake_.console.lines;
    ASSERT_GE(lines.size(), kBanner.size() + 2) << c.value;
    if (c.line.empty()) {
      EXPECT_EQ(lines[5].rfind("Would create [SHORTCUT1]", 0), 0u) << c.value;
    } else {
      EXPECT_EQ(lines[5], c.line);
    }
    EXPECT_TRUE(fake_.files.made_folders.empty()) << c.value;
    EXPECT_EQ(fake_.files.append_calls, 0) << c.value;
  }
}

struct ModeCase {
  std::vector<std::string> params;
  Lines after_banner;
  int exit_code;
};

TEST_F(ShortcutRunTest, OtherModesShowBannerThenTheirScreen) {
  // The names this build gives the program started as "lwb": LWBUILD and
  // LWBUILD.EXE on Windows, "lwb" on POSIX.
  const ProgramNames names = MessageProgramNames("lwb", fake_.files.program_path);
  const Lines help = Help(names.command);
  const ModeCase cases[] = {
      {{}, help, kExitBadCommandLine},
      {{"/?", "x"},
       Join({{"Error - invalid command line parameters given.", ""}, help}),
       kExitBadCommandLine},
      {{"-?"}, help, kExitDone},
      {{"C:\\Jobs\\nope.ini"},
       {"", "Error - INI file not found: C:\\Jobs\\nope.ini", "Use " + names.program + " /? for help"},
       kExitJobNotFound},
      {{"/D"}, {"Demo file C:\\Tools\\LW_DEMO.INI written to disk."}, kExitDone},
      // Common slips, named.
      {{"C:\\Jobs"}, {"", "Error - INI file is a folder: C:\\Jobs"}, kExitJobNotFound},
      {{"/C", "C:\\Jobs"}, {"", "Error - INI file is a folder: C:\\Jobs"}, kExitJobNotFound},
      {{"/C"}, {"", "Error - /C needs the job file to check: " + names.program + " /C JOBFILE.INI"},
       kExitBadCommandLine},
      {{"-WhatIf"}, {"", "Error - -WhatIf needs the job file to check: " + names.program + " -WhatIf JOBFILE.INI"},
       kExitBadCommandLine},
      {{"-e"}, {"", "Error - -e needs the folder to export: " + names.program + " -e FOLDER"}, kExitBadCommandLine},
  };
  for (const ModeCase& c : cases) {
    fake_.console.lines.clear();
    EXPECT_EQ(Run(c.params), c.exit_code);
    EXPECT_EQ(fake_.console.lines, Join({kBanner, c.after_banner}));
  }
  EXPECT_TRUE(fake_.links.saved.empty());
  EXPECT_EQ(fake_.files.Content("C:\\Tools\\LW_DEMO.INI"), DemoJobFileText());
}

TEST_F(ShortcutRunTest, TheLaterHelpSwitchesFollowTheBuildsConventions) {
  // Windows: the help screen after the banner, as "/?" gives it. POSIX: the
  // short list of the options alone, as other programs' --help; "/?" keeps
  // the help screen there too.
  const ProgramNames names = MessageProgramNames("lwb", fake_.files.program_path);
  for (const char* help_switch : {"--help", "-h", "/H"}) {
    fake_.console.lines.clear();
    EXPECT_EQ(Run({help_switch}), kExitDone);
    if (ThisBuildCommandLine() == CommandLineConventions::kWindows) {
      EXPECT_EQ(fake_.console.lines, Join({kBanner, Help(names.command)})) << help_switch;
      continue;
    }
    FakePlatform listed;
    ShowOptionList(listed.console, names.command);
    EXPECT_EQ(fake_.console.lines, listed.console.lines) << help_switch;
  }
}

TEST_F(ShortcutRunTest, UnknownOptionsAreUsageErrorsOnPosixOnly) {
  const ProgramNames names = MessageProgramNames("lwb", fake_.files.program_path);
  const bool posix = ThisBuildCommandLine() == CommandLineConventions::kPosix;
  fake_.console.lines.clear();
  if (posix) {
    EXPECT_EQ(Run({"--dry-run"}), kExitBadCommandLine);
    EXPECT_EQ(fake_.console.lines, (Lines{"Error - unknown option: --dry-run",
                                          "Use " + names.program + " --help for the options."}));
  } else {
    EXPECT_EQ(Run({"--dry-run"}), kExitJobNotFound);  // a job file's name, as it always was
  }
  // Among more parameters the help screen is shown as always; POSIX names
  // the option on a line of its own.
  fake_.console.lines.clear();
  EXPECT_EQ(Run({"-V", kJob}), kExitBadCommandLine);
  Lines expected = {"Error - invalid command line parameters given."};
  if (posix) expected.push_back("Error - unknown option: -V");
  expected.push_back("");
  EXPECT_EQ(fake_.console.lines, Join({kBanner, expected, Help(names.command)}));
  // An entry of that name is a job file, as it always was.
  fake_.files.AddFile("--dry-run", "; job");
  fake_.console.lines.clear();
  EXPECT_EQ(Run({"--dry-run"}), kExitSectionFailed);  // it holds no sections
  EXPECT_TRUE(fake_.links.saved.empty());
}

TEST_F(ShortcutRunTest, VersionIsOneLineWithoutTheBanner) {
  EXPECT_EQ(Run({"--version"}), kExitDone);
  EXPECT_EQ(fake_.console.lines, (Lines{VersionText()}));
  // A job file of that name still runs as a job.
  fake_.files.AddFile("--version");
  fake_.console.lines.clear();
  EXPECT_EQ(Run({"--version"}), kExitSectionFailed);  // it holds no sections
  ASSERT_GE(fake_.console.lines.size(), kBanner.size());
  EXPECT_EQ(Lines(fake_.console.lines.begin(), fake_.console.lines.begin() + 5), kBanner);
}

TEST_F(ShortcutRunTest, ListingRunsInsideTheEnginesLifetime) {
  fake_.environment.block = {"LW_LISTED=yes"};
  EXPECT_EQ(Run({"/L"}), kExitDone);
  ASSERT_GT(fake_.console.lines.size(), kBanner.size());
  EXPECT_EQ(Lines(fake_.console.lines.begin(), fake_.console.lines.begin() + 5), kBanner);
  bool listed = false;
  for (const std::string& line : fake_.console.lines) {
    if (line.find("LW_LISTED") != std::string::npos) listed = true;
  }
  EXPECT_TRUE(listed);
  // Only the engine's COM apartment: no job run happens.
  EXPECT_EQ(fake_.com.calls, (Lines{"CoInitialize", "CoUninitialize"}));
  EXPECT_TRUE(fake_.links.saved.empty());
}

TEST_F(ShortcutRunTest, FailedDemoWriteEndsWithTheReport) {
  fake_.files.read_only.insert("C:\\TOOLS\\LW_DEMO.INI");
  EXPECT_EQ(Run({"/d"}), kExitEscapedError);
  ASSERT_EQ(fake_.console.lines.size(), kBanner.size() + 2);
  const std::string report = fake_.console.lines[5];
  const std::string start =
      "Exception EInOutError in module " +
      MessageProgramNames("lwb", fake_.files.program_path).module + " at ";
  EXPECT_EQ(report.rfind(start, 0), 0u) << report;
  EXPECT_EQ(report.size(), start.size() + 9);
  EXPECT_EQ(report.back(), '.');
  EXPECT_EQ(fake_.console.lines[6], "Cannot write C:\\Tools\\LW_DEMO.INI: Access is denied.");
}

TEST_F(ShortcutRunTest, WithoutItsOwnPathTheProgramSaysSoInsteadOfUsingTheCurrentFolder) {
  fake_.files.program_path = "";
  for (const std::vector<std::string>& params : {std::vector<std::string>{"/D"},
                                                 std::vector<std::string>{kJob}}) {
    fake_.console.lines.clear();
    Config("LogFile", "");  // the default log lives beside the program
    ValidSection(1);
    EXPECT_EQ(Run(params), kExitEscapedError) << params[0];
    ASSERT_FALSE(fake_.console.lines.empty());
    EXPECT_EQ(fake_.console.lines.back(), "Cannot find the program's own folder.") << params[0];
  }
  EXPECT_FALSE(fake_.files.Has("C:\\Jobs\\LW_DEMO.INI"));
  EXPECT_FALSE(fake_.files.Has("C:\\Jobs\\LW_LOG.TXT"));
  EXPECT_TRUE(fake_.links.saved.empty());
}

TEST_F(ShortcutRunTest, FailedConsoleLineEndsTheRunWithExitOne) {
  Config("NumberOfShortcuts", "2");
  ValidSection(1);
  ValidSection(2);
  fake_.console.fail_after = 5;  // the banner goes out, nothing after it
  EXPECT_EQ(Run(), kExitEscapedError);
  EXPECT_EQ(fake_.console.lines, kBanner);
  // The run stopped at the failed line: the second section was never written,
  // and COM was not ended.
  EXPECT_EQ(SavedPaths(), (Lines{LinkPath(1)}));
  EXPECT_EQ(fake_.com.calls, (Lines{"CoInitialize"}));
}

// The token engine has one owner in a run and in a check, which stops it
// however the job ends: done, a refused count, or an error that ends it
// early (here a console that takes the banner and nothing after it).
TEST_F(ShortcutRunTest, TheEngineIsStoppedOnEveryWayOut) {
  struct Case {
    const char* what;
    std::vector<std::string> params;
    const char* count;
    int fail_after;
    int exit_code;
    Lines com;  // the engine's apartment and, in a run or check that gets there, the driver's
  };
  const Case cases[] = {
      {"run, done", {kJob}, "1", -1, kExitDone,
       {"CoInitialize", "CoInitialize", "CoUninitialize", "CoUninitialize"}},
      {"run, refused count", {kJob}, "-2", -1, kExitBadSettings, {"CoInitialize", "CoUninitialize"}},
      {"run, failed console", {kJob}, "1", 5, kExitEscapedError,
       {"CoInitialize", "CoInitialize", "CoUninitialize"}},
      {"check, done", {"/C", kJob}, "1", -1, kExitDone,
       {"CoInitialize", "CoInitialize", "CoUninitialize", "CoUninitialize"}},
      {"check, refused count", {"/C", kJob}, "-2", -1, kExitBadSettings,
       {"CoInitialize", "CoUninitialize"}},
      {"check, failed console", {"/C", kJob}, "1", 5, kExitEscapedError,
       {"CoInitialize", "CoInitialize", "CoUninitialize"}},
  };
  Config("DisableReplacements", "0");
  ValidSection(1);
  fake_.files.AddFile("C:\\Apps\\app1.exe");
  for (const Case& c : cases) {
    Config("NumberOfShortcuts", c.count);
    fake_.com.calls.clear();
    fake_.console.lines.clear();
    fake_.console.fail_after = c.fail_after;
    EXPECT_EQ(Run(c.params), c.exit_code) << c.what;
    EXPECT_EQ(fake_.com.calls, c.com) << c.what;
  }
}

// A run writes its links on a second thread where the platform allows it,
// while the next sections are read. Sections whose decision looks at what an
// earlier one wrote (Create, Update, Delete, conditions) must see it, and
// every line must come out as if each section were carried out before the
// next is read. The job runs each way, with more sections than reading may
// run ahead: inline; on a second thread with the job file settled (sections
// read ahead count); and with its state unknown (every section read ahead
// is dropped and read again).
enum class WriterMode { kInline, kSecondThread, kSecondThreadUnsettled };

class SectionWriterModeTest : public ShortcutRunTest,
                              public ::testing::WithParamInterface<WriterMode> {
 protected:
  void SetUp() override {
    ShortcutRunTest::SetUp();
    fake_.links.any_thread = GetParam() != WriterMode::kInline;
    if (GetParam() == WriterMode::kSecondThread) {
      fake_.files.settled_states[kJob] = FileSystem::FileState{1, 2, 3, 4, 5};
    }
  }
};

TEST_P(SectionWriterModeTest, LaterSectionsSeeWhatEarlierOnesWrote) {
  constexpr int kSections = 150;
  Config("NumberOfShortcuts", std::to_string(kSections));
  ValidSection(1);
  Section(2, "TargetFile", "C:\\Apps\\other.exe");
  Section(2, "ShortcutFile", LinkPath(1));
  Section(2, "Action", "Create");  // 1.lnk is there by now
  ValidSection(3);
  Section(3, "OnlyIfExists", LinkPath(1));
  Section(4, "TargetFile", "C:\\Apps\\app1.exe");
  Section(4, "ShortcutFile", LinkPath(1));
  Section(4, "Action", "Delete");
  ValidSection(5);
  Section(5, "OnlyIfNotExists", LinkPath(1));  // gone again
  // No section 6.
  for (int n = 7; n <= kSections; ++n) ValidSection(n);
  Section(kSections, "TargetFile", "C:\\Apps\\app1.exe");
  Section(kSections, "ShortcutFile", LinkPath(3));
  Section(kSections, "Action", "Update");  // written by section 3, another target

  EXPECT_EQ(Run(), kExitSectionFailed);
  // Sections that share a link are told so, naming the first.
  auto shared = [](int n, int first) {
    return "Warning [SHORTCUT" + std::to_string(n) + "]: ShortcutFile " + LinkPath(first) + " is [SHORTCUT" +
           std::to_string(first) +
           "]'s too: each run writes it twice and the later section's link is the one left; give each "
           "section its own ShortcutFile";
  };
  Lines console = {"Created [SHORTCUT1]: " + LinkPath(1), "Unchanged [SHORTCUT2]: " + LinkPath(1), shared(2, 1),
                   "Created [SHORTCUT3]: " + LinkPath(3), "Deleted [SHORTCUT4]: " + LinkPath(1), shared(4, 1),
                   "Created [SHORTCUT5]: " + LinkPath(5),
                   "Error reading [SHORTCUT6]: section missing"};
  Lines saved = {LinkPath(1), LinkPath(3), LinkPath(5)};
  for (int n = 7; n < kSections; ++n) {
    console.push_back("Created [SHORTCUT" + std::to_string(n) + "]: " + LinkPath(n));
    saved.push_back(LinkPath(n));
  }
  console.push_back("Updated [SHORTCUT" + std::to_string(kSections) + "]: " + LinkPath(3) +
                    " (TargetFile)");
  console.push_back(shared(kSections, 3));
  saved.push_back(LinkPath(3));
  console.push_back(Done(kSections - 4, 1, 1, 1, 1));
  EXPECT_EQ(fake_.console.lines, Join({kBanner, console}));
  EXPECT_EQ(SavedPaths(), saved);
  const Lines log = LogLines();
  ASSERT_FALSE(log.empty());
  EXPECT_EQ(log.back(), Done(kSections - 4, 1, 1, 1, 1));
  EXPECT_EQ(std::count(log.begin(), log.end(), "==> INI File error reading section [SHORTCUT6]"), 1);
  EXPECT_FALSE(fake_.files.Has(LinkPath(1)));
}

TEST_P(SectionWriterModeTest, FailedConsoleLineStopsAtTheSameSection) {
  Config("NumberOfShortcuts", "100");
  for (int n = 1; n <= 100; ++n) ValidSection(n);
  fake_.console.fail_after = 5 + 3;  // the banner and three sections' lines
  EXPECT_EQ(Run(), kExitEscapedError);
  EXPECT_EQ(fake_.console.lines.size(), 8u);
  EXPECT_EQ(SavedPaths(), (Lines{LinkPath(1), LinkPath(2), LinkPath(3), LinkPath(4)}));
  EXPECT_EQ(fake_.com.calls, (Lines{"CoInitialize"}));
}

TEST_P(SectionWriterModeTest, AnErrorWhileReadingASectionComesAfterEverySectionBeforeIt) {
  // Section 90 needs the folder facts, whose gathering fails: a one-at-a-time
  // run writes sections 1 to 89, then ends with the crash report.
  Config("DisableReplacements", "0");
  Config("NumberOfShortcuts", "100");
  for (int n = 1; n <= 100; ++n) ValidSection(n);
  Section(90, "Description", "#DESKTOP#");
  fake_.folders.throw_from = {"ShellFolderPath"};
  EXPECT_EQ(Run(), kExitEscapedError);
  Lines saved;
  for (int n = 1; n <= 89; ++n) saved.push_back(LinkPath(n));
  EXPECT_EQ(SavedPaths(), saved);
  ASSERT_EQ(fake_.console.lines.size(), kBanner.size() + 89 + 2);
  EXPECT_EQ(fake_.console.lines[kBanner.size() + 88], "Created [SHORTCUT89]: " + LinkPath(89));
  EXPECT_EQ(fake_.console.lines.back(), "fake failure in ShellFolderPath.");
}

INSTANTIATE_TEST_SUITE_P(EachWay, SectionWriterModeTest,
                         ::testing::Values(WriterMode::kInline, WriterMode::kSecondThread,
                                           WriterMode::kSecondThreadUnsettled),
                         [](const ::testing::TestParamInfo<WriterMode>& info) {
                           switch (info.param) {
                             case WriterMode::kInline:
                               return std::string("Inline");
                             case WriterMode::kSecondThread:
                               return std::string("SecondThread");
                             default:
                               return std::string("SecondThreadUnsettled");
                           }
                         });

TEST(CrashReportTest, NamesTheErrorClass) {
  EXPECT_EQ(ErrorClassName(EInOutError("x")), "EInOutError");
  EXPECT_EQ(ErrorClassName(EFolderError("x")), "EFolderError");
  EXPECT_EQ(ErrorClassName(std::bad_alloc()), "EOutOfMemory");
  EXPECT_EQ(ErrorClassName(std::out_of_range("x")), "std::out_of_range");
}

struct ReportCase {
  const char* message;
  uintptr_t address;
  uintptr_t base;
  Lines lines;
};

TEST(CrashReportTest, FormatsOffsetAndFullStop) {
  const ReportCase cases[] = {
      {"I/O error 105", 0x401A2Bu, 0x400000u,
       {"Exception EInOutError in module LWBUILD.EXE at 00001A2B.", "I/O error 105."}},
      {"Ends in a dot.", 0x400000u + 0xABCDEFu, 0x400000u,
       {"Exception EInOutError in module LWBUILD.EXE at 00ABCDEF.", "Ends in a dot."}},
      {"Unknown address", 0u, 0x400000u,
       {"Exception EInOutError in module LWBUILD.EXE at 00000000.", "Unknown address."}},
      {"", 0x10u, 0x400000u, {"Exception EInOutError in module LWBUILD.EXE at 00000000.", ""}},
  };
  for (const ReportCase& c : cases) {
    EXPECT_EQ(CrashReportLines("EInOutError", c.message, c.address, c.base, "LWBUILD.EXE"), c.lines);
  }
}

}  // namespace
}  // namespace lw
