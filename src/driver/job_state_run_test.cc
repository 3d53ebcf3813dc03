#include "driver/job_state_run.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "common/sha256.h"
#include "driver/exit_codes.h"
#include "driver/program.h"
#include "jobs/state_file.h"
#include "lnk/link_properties.h"
#include "lnk/shell_link_encoder.h"
#include "platform/fake/fake_platform.h"

namespace lw {
namespace {

using Lines = std::vector<std::string>;

// The removal cycle of a job that keeps a state file, on the fakes: what one
// run leaves, the next run of the job as edited removes, warns about or
// keeps, and check mode foresees the same.
class StateRunTest : public ::testing::Test {
 protected:
  static constexpr const char* kState = "C:\\State\\job.state";

  void SetUp() override {
    fake_.files.program_path = "C:\\Tools\\LWBUILD.EXE";
    fake_.files.current_folder = "C:\\Jobs";
    fake_.files.AddFolder("C:\\Jobs");
    fake_.files.AddFolder("C:\\Links");
    fake_.files.AddFolder("C:\\Logs");
  }

  // Job file `job` keeping its state in kState, with a section n for each
  // name of `links` (C:\Links\NAME.lnk); `config` adds to [Config].
  void Job(const std::string& job, const std::vector<std::string>& links,
           const std::vector<std::pair<std::string, std::string>>& config = {}) {
    fake_.files.AddFile(job, "; job");
    Set(job, "CONFIG", "DisableReplacements", "1");
    Set(job, "CONFIG", "KeepLog", "1");
    Set(job, "CONFIG", "LogFile", "C:\\Logs\\run.log");
    Set(job, "CONFIG", "StateFile", kState);
    Set(job, "CONFIG", "NumberOfShortcuts", std::to_string(links.size()));
    for (const auto& [key, value] : config) Set(job, "CONFIG", key, value);
    for (size_t i = 0; i < links.size(); ++i) {
      const std::string section = "SHORTCUT" + std::to_string(i + 1);
      Set(job, section, "TargetFile", "D:\\Apps\\" + links[i] + ".exe");  // not looked for
      Set(job, section, "ShortcutFile", Link(links[i]));
    }
  }
  void Set(const std::string& job, const std::string& section, const std::string& key, const std::string& value) {
    fake_.profile.Set(job, section, key, value);
  }
  static std::string Link(const std::string& name) { return "C:\\Links\\" + name + ".lnk"; }

  // Runs the program with `params`; the console's lines after the banner.
  int Run(const std::vector<std::string>& params, Lines* lines = nullptr) {
    fake_.console.lines.clear();
    const int code = RunShortcutProgram(fake_, params, "lwb");
    if (lines != nullptr) {
      *lines = fake_.console.lines;
      if (lines->size() >= 5) lines->erase(lines->begin(), lines->begin() + 5);
    }
    return code;
  }

  std::vector<StateRecord> State() {
    const std::optional<std::vector<StateRecord>> records = ParseStateFile(fake_.files.Content(kState));
    EXPECT_TRUE(records.has_value()) << fake_.files.Content(kState);
    return records.value_or(std::vector<StateRecord>{});
  }

  // The log's lines without their time stamps.
  Lines LogLines() {
    Lines lines;
    const std::string text = fake_.files.Content("C:\\Logs\\run.log");
    size_t start = 0;
    for (size_t k; (k = text.find("\r\n", start)) != std::string::npos; start = k + 2) {
      const std::string line = text.substr(start, k - start);
      lines.push_back(line.substr(line.find("  ") + 2));
    }
    return lines;
  }

  FakePlatform fake_;
};

TEST_F(StateRunTest, TheRemovalCycle) {
  // Run 1: three shortcuts, all recorded; the state's folder is made.
  Job("C:\\Jobs\\v1.ini", {"A", "B", "C"});
  EXPECT_EQ(Run({"C:\\Jobs\\v1.ini"}), kExitDone);
  std::vector<StateRecord> recorded = State();
  ASSERT_EQ(recorded.size(), 3u);
  EXPECT_EQ(recorded[1], (StateRecord{Sha256Hex(fake_.files.Content(Link("B"))), "SHORTCUT2", Link("B")}));
  EXPECT_FALSE(fake_.files.Has(std::string(kState) + ".new"));
  EXPECT_TRUE(fake_.files.locks_held->empty());

  // The job edited: A gone, B's condition false now, C gone; D new. C's
  // link edited by hand meanwhile.
  Job("C:\\Jobs\\v2.ini", {"B", "D"});
  Set("C:\\Jobs\\v2.ini", "SHORTCUT1", "OnlyIfExists", "C:\\Nowhere\\*");
  LinkProperties edited;
  edited.target = "D:\\Apps\\C.exe";
  edited.arguments = "--mine";
  fake_.files.AddFile(Link("C"), lnk::EncodeShellLink(edited));

  Lines check;
  EXPECT_EQ(Run({"/C", "C:\\Jobs\\v2.ini"}, &check), kExitDone);
  EXPECT_EQ(check, (Lines{
                       "Skipped [SHORTCUT1]: C:\\Links\\B.lnk (OnlyIfExists=C:\\Nowhere\\*)",
                       "Would create [SHORTCUT2]: C:\\Links\\D.lnk",
                       "Would remove [no longer applied]: C:\\Links\\A.lnk",
                       "Would remove [no longer applied]: C:\\Links\\B.lnk",
                       "Warning [no longer applied]: C:\\Links\\C.lnk has changed since the job wrote it; "
                       "a run leaves it in place",
                       "Check: 1 to create, 0 to update, 0 unchanged, 2 to delete, 1 skipped, 0 errors, 1 warnings",
                   }));
  EXPECT_EQ(State(), recorded) << "a check writes nothing";

  Lines run;
  EXPECT_EQ(Run({"C:\\Jobs\\v2.ini"}, &run), kExitDone);
  EXPECT_EQ(run, (Lines{
                     "Skipped [SHORTCUT1]: C:\\Links\\B.lnk (OnlyIfExists=C:\\Nowhere\\*)",
                     "Created [SHORTCUT2]: C:\\Links\\D.lnk",
                     "Removed [no longer applied]: C:\\Links\\A.lnk",
                     "Removed [no longer applied]: C:\\Links\\B.lnk",
                     "Warning [no longer applied]: C:\\Links\\C.lnk has changed since the job wrote it; "
                     "it was left in place",
                     "Done: 1 created, 0 updated, 0 unchanged, 2 deleted, 1 skipped, 0 failed",
                 }));
  EXPECT_FALSE(fake_.files.Has(Link("A")));
  EXPECT_FALSE(fake_.files.Has(Link("B")));
  EXPECT_TRUE(fake_.files.Has(Link("C")));
  const Lines log = LogLines();
  const Lines tail(log.end() - 4, log.end());
  EXPECT_EQ(tail, (Lines{"   - Removed [no longer applied]: C:\\Links\\A.lnk",
                         "   - Removed [no longer applied]: C:\\Links\\B.lnk",
                         "   - Warning [no longer applied]: C:\\Links\\C.lnk has changed since the job wrote it; "
                         "it was left in place",
                         "Done: 1 created, 0 updated, 0 unchanged, 2 deleted, 1 skipped, 0 failed"}));
  // Only D is the job's now; C is forgotten once warned about.
  recorded = State();
  ASSERT_EQ(recorded.size(), 1u);
  EXPECT_EQ(recorded[0].path, Link("D"));

  // Run again: nothing more to remove.
  EXPECT_EQ(Run({"C:\\Jobs\\v2.ini"}, &run), kExitDone);
  EXPECT_EQ(run.back(), "Done: 1 created, 0 updated, 0 unchanged, 0 deleted, 1 skipped, 0 failed");
}

TEST_F(StateRunTest, FailuresAndDeletionsAreNoRetirementsToReport) {
  Job("C:\\Jobs\\v1.ini", {"A", "B"});
  EXPECT_EQ(Run({"C:\\Jobs\\v1.ini"}), kExitDone);
  // A's section cannot be read now, and B is deleted by its own section.
  Job("C:\\Jobs\\v2.ini", {"A", "B"});
  Set("C:\\Jobs\\v2.ini", "SHORTCUT1", "Action", "Sideways");
  Set("C:\\Jobs\\v2.ini", "SHORTCUT2", "Action", "Delete");
  Lines run;
  EXPECT_EQ(Run({"C:\\Jobs\\v2.ini"}, &run), kExitSectionFailed);
  EXPECT_EQ(run, (Lines{"Error reading [SHORTCUT1]: Action=Sideways is not Create, Replace, Update or Delete",
                        "Deleted [SHORTCUT2]: C:\\Links\\B.lnk",
                        "Done: 0 created, 0 updated, 0 unchanged, 1 deleted, 0 skipped, 1 failed"}));
  // A's record stays for the next run; B's is gone with B.
  const std::vector<StateRecord> recorded = State();
  ASSERT_EQ(recorded.size(), 1u);
  EXPECT_EQ(recorded[0].path, Link("A"));
  EXPECT_TRUE(fake_.files.Has(Link("A")));
}

TEST_F(StateRunTest, AnUnreadableStateIsLeftAsItIsAndNothingIsRemoved) {
  Job("C:\\Jobs\\v1.ini", {"A"});
  fake_.files.AddFolder("C:\\State");
  fake_.files.AddFile(kState, "Linkwright state 7\n");
  Lines run;
  EXPECT_EQ(Run({"C:\\Jobs\\v1.ini"}, &run), kExitSectionFailed);
  const std::string line =
      "Error - the state file C:\\State\\job.state cannot be read (it was written by another version "
      "(Linkwright state 7)): ";
  EXPECT_EQ(run, (Lines{line + "it is left as it is, and no shortcut is removed in this run",
                        "Created [SHORTCUT1]: C:\\Links\\A.lnk",
                        "Done: 1 created, 0 updated, 0 unchanged, 0 deleted, 0 skipped, 0 failed"}));
  EXPECT_EQ(fake_.files.Content(kState), "Linkwright state 7\n");
  EXPECT_EQ(Run({"/C", "C:\\Jobs\\v1.ini"}, &run), kExitSectionFailed);
  EXPECT_EQ(run[run.size() - 2], line + "a run leaves it as it is and removes no shortcut");
}

TEST_F(StateRunTest, ARunLockedOutWritesItsShortcutsButNoState) {
  Job("C:\\Jobs\\v1.ini", {"A"}, {{"Quiet", "1"}});
  fake_.files.AddFolder("C:\\State");
  fake_.files.locks_held->insert("C:\\STATE\\JOB.STATE.LOCK");  // another run holds it
  Lines run;
  EXPECT_EQ(Run({"C:\\Jobs\\v1.ini"}, &run), kExitSectionFailed);
  EXPECT_TRUE(run.empty()) << "Quiet";
  EXPECT_EQ(fake_.clock.slept_ms, kStateLockWaitMs);
  EXPECT_TRUE(fake_.files.Has(Link("A")));
  EXPECT_FALSE(fake_.files.Has(kState));
  const Lines log = LogLines();
  EXPECT_NE(std::find(log.begin(), log.end(),
                      "==> Error - the state file C:\\State\\job.state is in use by another run (waited 30 "
                      "seconds): no shortcut is removed and the state is not written in this run"),
            log.end());
}

}  // namespace
}  // namespace lw
