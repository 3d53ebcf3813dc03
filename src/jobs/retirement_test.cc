#include "jobs/retirement.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/sha256.h"
#include "lnk/internet_shortcut.h"
#include "lnk/link_properties.h"
#include "lnk/shell_link_encoder.h"
#include "platform/fake/fake_platform.h"

namespace lw {
namespace {

std::string ShellLink(const std::string& target) {
  LinkProperties link;
  link.target = target;
  return lnk::EncodeShellLink(link);
}

std::string UrlFile(const std::string& url) {
  LinkProperties link;
  link.target = url;
  return lnk::EncodeInternetShortcut(link);
}

class RetirementTest : public ::testing::Test {
 protected:
  void SetUp() override {
    files_.AddFolder("C:\\Links");
    files_.current_folder = "C:\\Work";
  }
  // A record of `bytes` at `path`, for section `n`.
  static StateRecord Record(const std::string& path, const std::string& bytes, int n = 1) {
    return {Sha256Hex(bytes), "SHORTCUT" + std::to_string(n), path};
  }

  FakeFileSystem files_;
  FakeRunText text_;
};

// What becomes of a recorded shortcut that no section of the run made or
// kept, by what is at its path now and what the run's sections did.
TEST_F(RetirementTest, EachRecordGetsWhatIsAtItsPath) {
  const std::string link = ShellLink("C:\\Apps\\a.exe");
  const std::string url = UrlFile("https://intranet.example/");
  struct Case {
    const char* name;
    std::string recorded;                // the bytes the record's hash is of
    std::optional<std::string> on_disk;  // what is at the path now (nullopt: nothing)
    bool folder = false;                 // a folder is there instead
    std::string path = "C:\\Links\\a.lnk";
    std::vector<LinkOutcome> outcomes = {};
    RetirementAction want;
  } cases[] = {
      {"the recorded link", link, link, false, "C:\\Links\\a.lnk", {}, RetirementAction::kRemove},
      {"the recorded internet shortcut", url, url, false, "C:\\Links\\a.url", {}, RetirementAction::kRemove},
      {"its section skipped", link, link, false, "C:\\Links\\a.lnk",
       {{1, "C:\\Links\\a.lnk", LinkFate::kRetired}}, RetirementAction::kRemove},
      {"edited since", link, ShellLink("C:\\Apps\\b.exe"), false, "C:\\Links\\a.lnk", {},
       RetirementAction::kChanged},
      {"a folder now", link, std::nullopt, true, "C:\\Links\\a.lnk", {}, RetirementAction::kChanged},
      {"gone", link, std::nullopt, false, "C:\\Links\\a.lnk", {}, RetirementAction::kGone},
      // A hash that matches proves nothing about a file that is no shortcut:
      // someone who can write the state file could name any file.
      {"no shortcut with the recorded hash", "secret\n", "secret\n", false, "C:\\Links\\a.lnk", {},
       RetirementAction::kChanged},
      {"a .url that is no internet shortcut", "[Other]\nURL=x\n", "[Other]\nURL=x\n", false,
       "C:\\Links\\a.url", {}, RetirementAction::kChanged},
      {"a link's bytes named .txt", link, link, false, "C:\\Links\\a.txt", {}, RetirementAction::kRemove},
      {"its section failed", link, link, false, "C:\\Links\\a.lnk",
       {{1, "", LinkFate::kFailed}}, RetirementAction::kKeep},
      {"another section failed at its path", link, link, false, "C:\\Links\\a.lnk",
       {{7, "C:\\Links\\a.lnk", LinkFate::kFailed}}, RetirementAction::kKeep},
      {"a name this run's text cannot hold", link, std::nullopt, false, "C:\\Links\\Рабочий.lnk", {},
       RetirementAction::kKeep},
  };
  for (const Case& c : cases) {
    FakeFileSystem files = files_;
    if (c.on_disk) files.AddFile(c.path, *c.on_disk);
    if (c.folder) files.AddFolder(c.path);
    const std::vector<Retirement> got =
        DecideRetirements(files, text_, {Record(c.path, c.recorded)}, c.outcomes);
    ASSERT_EQ(got.size(), 1u) << c.name;
    EXPECT_EQ(got[0].action, c.want) << c.name;
    if (c.want != RetirementAction::kKeep) {
      EXPECT_EQ(got[0].path, c.path) << c.name;
    }
    EXPECT_TRUE(files.removed.empty()) << c.name << ": deciding removes nothing";
  }
}

// A range of missing sections told as one failed as every section in it
// would have: the records of those sections are kept, the others not.
TEST_F(RetirementTest, ARangeOfMissingSectionsKeepsTheRecordsOfEachOfThem) {
  const std::string link = ShellLink("C:\\Apps\\a.exe");
  files_.AddFile("C:\\Links\\a.lnk", link);
  const std::vector<StateRecord> previous = {Record("C:\\Links\\a.lnk", link, 50)};
  const struct {
    int32_t first, last;
    RetirementAction want;
  } cases[] = {{4, 2147483647, RetirementAction::kKeep}, {4, 50, RetirementAction::kKeep},
               {51, 100, RetirementAction::kRemove}, {4, 49, RetirementAction::kRemove}};
  for (const auto& c : cases) {
    const std::vector<Retirement> got =
        DecideRetirements(files_, text_, previous, {{c.first, "", LinkFate::kFailed, c.last}});
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].action, c.want) << c.first << " to " << c.last;
  }
}

TEST_F(RetirementTest, ALinkMadeOrKeptThisRunIsNoRetirement) {
  const std::string link = ShellLink("C:\\Apps\\a.exe");
  files_.AddFile("C:\\Links\\a.lnk", link);
  files_.AddFile("C:\\Work\\rel.lnk", link);
  const std::vector<StateRecord> previous = {Record("C:\\Links\\a.lnk", link, 1),
                                             Record("C:\\Work\\rel.lnk", link, 2),
                                             Record("C:\\Links\\a.lnk", link, 3)};
  // Made by another section now, one named relative to the current folder.
  EXPECT_TRUE(DecideRetirements(files_, text_, previous,
                                {{5, "C:\\Links\\a.lnk", LinkFate::kApplied}, {6, "rel.lnk", LinkFate::kApplied}})
                  .empty());
  // Recorded twice: looked at once.
  EXPECT_EQ(DecideRetirements(files_, text_, previous, {{6, "rel.lnk", LinkFate::kApplied}}).size(), 1u);
}

TEST_F(RetirementTest, TheNextStateRecordsWhatIsThereNowAndWhatWasKept) {
  const std::string a = ShellLink("C:\\Apps\\a.exe");
  const std::string b = UrlFile("https://b.example/");
  files_.AddFile("C:\\Links\\a.lnk", a);
  files_.AddFile("b.url", b);  // the fake looks a relative path up as it is
  const std::vector<LinkOutcome> outcomes = {
      {1, "C:\\Links\\a.lnk", LinkFate::kApplied},
      {2, "b.url", LinkFate::kApplied},
      {3, "C:\\Links\\gone.lnk", LinkFate::kApplied},  // cannot be read back: not recorded
      {4, "C:\\Links\\skipped.lnk", LinkFate::kRetired},
      {5, "C:\\Links\\a.lnk", LinkFate::kApplied},  // the last section of a path names it
  };
  Retirement kept{Record("C:\\Links\\k.lnk", a, 9), "C:\\Links\\k.lnk", RetirementAction::kKeep, 0};
  Retirement failed{Record("C:\\Links\\f.lnk", a, 8), "C:\\Links\\f.lnk", RetirementAction::kRemove,
                    static_cast<int32_t>(0x80070005)};
  Retirement removed{Record("C:\\Links\\r.lnk", a, 7), "C:\\Links\\r.lnk", RetirementAction::kRemove, 0};
  Retirement changed{Record("C:\\Links\\c.lnk", a, 6), "C:\\Links\\c.lnk", RetirementAction::kChanged, 0};
  Retirement gone{Record("C:\\Links\\g.lnk", a, 6), "C:\\Links\\g.lnk", RetirementAction::kGone, 0};
  EXPECT_EQ(NextState(files_, text_, outcomes, {kept, failed, removed, changed, gone}),
            (std::vector<StateRecord>{{Sha256Hex(a), "SHORTCUT5", "C:\\Links\\a.lnk"},
                                      {Sha256Hex(b), "SHORTCUT2", "C:\\Work\\b.url"},
                                      kept.record,
                                      failed.record}));
}

TEST_F(RetirementTest, TheLockIsWaitedForUpToItsTimeLimit) {
  FakeClock clock;
  files_.busy_locks = 3;
  FileSystem::LockAttempt first = LockStateFile(files_, clock, "C:\\State\\job.state");
  EXPECT_EQ(first.result, FileSystem::LockResult::kHeld);
  EXPECT_EQ(clock.slept_ms, 3 * kStateLockPollMs);
  // Held: a second run waits the whole time limit, then gives up.
  FakeClock second_clock;
  EXPECT_EQ(LockStateFile(files_, second_clock, "c:\\state\\JOB.state").result, FileSystem::LockResult::kBusy);
  EXPECT_EQ(second_clock.slept_ms, kStateLockWaitMs);
  first.lock.reset();
  EXPECT_EQ(LockStateFile(files_, second_clock, "C:\\State\\job.state").result, FileSystem::LockResult::kHeld);
  // A lock file that cannot be made is no wait.
  files_.read_only.insert("C:\\RO\\JOB.STATE.LOCK");
  FakeClock third_clock;
  EXPECT_EQ(LockStateFile(files_, third_clock, "C:\\RO\\job.state").result, FileSystem::LockResult::kFailed);
  EXPECT_EQ(third_clock.slept_ms, 0);
}

TEST_F(RetirementTest, TheStateFileIsReadAsItIsAndWrittenWhole) {
  const std::string path = "C:\\State\\job.state";
  files_.AddFolder("C:\\State");
  EXPECT_EQ(LoadStateFile(files_, path).kind, LoadedState::Kind::kMissing);

  const std::vector<StateRecord> records = {Record("C:\\Links\\a.lnk", "x")};
  EXPECT_EQ(SaveStateFile(files_, path, records), "");
  EXPECT_EQ(files_.Content(path), FormatStateFile(records));
  EXPECT_FALSE(files_.Has(path + ".new"));
  const LoadedState loaded = LoadStateFile(files_, path);
  EXPECT_EQ(loaded.kind, LoadedState::Kind::kRead);
  EXPECT_EQ(loaded.records, records);

  // A failed write leaves the old state whole.
  files_.read_only.insert("C:\\STATE\\JOB.STATE.NEW");
  EXPECT_EQ(SaveStateFile(files_, path, {}), "Access is denied");
  EXPECT_EQ(files_.Content(path), FormatStateFile(records));

  files_.AddFile(path, "Linkwright state 1\nend 3\n");
  const LoadedState damaged = LoadStateFile(files_, path);
  EXPECT_EQ(damaged.kind, LoadedState::Kind::kUnreadable);
  EXPECT_EQ(damaged.why, "it holds 0 records, its end line says 3");
  files_.AddFolder("C:\\State\\folder.state");
  EXPECT_EQ(LoadStateFile(files_, "C:\\State\\folder.state").why, "it is a folder");
}

}  // namespace
}  // namespace lw
