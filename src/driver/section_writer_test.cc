#include "driver/section_writer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "common/errors.h"
#include "driver/console_log_teller.h"
#include "platform/fake/fake_platform.h"

namespace lw {
namespace {

// The writer on its second thread, driven directly: a plan read ahead is
// carried out only while the job file is in the state it was read from.
class SectionWriterTest : public ::testing::Test {
 protected:
  static constexpr const char* kJob = "C:\\Jobs\\job.ini";

  SectionWriterTest() {
    settings_.job_file = kJob;
    fake_.files.AddFolder("C:\\Links");
  }

  static SectionWriter::Pending Write(int n, bool exact,
                                      std::optional<FileSystem::FileState> read_state) {
    SectionWriter::Pending p;
    p.plan.number = n;
    p.plan.action = SectionAction::kWrite;
    p.plan.spec.link.target = "C:\\Apps\\app.exe";
    p.plan.spec.link_file = "C:\\Links\\" + std::to_string(n) + ".lnk";
    p.exact = exact;
    p.read_state = read_state;
    return p;
  }

  // The lines of `run`'s console (and the log, which keeps nothing).
  ConsoleLogTeller Lines(const RunContext& run) const {
    return ConsoleLogTeller(*run.console, log_, false, ConsoleLogTeller::Mode::kRun, kJob);
  }

  static std::vector<std::string> Saved(const FakeLinkSaver& saver) {
    std::vector<std::string> paths;
    for (const auto& s : saver.saved) paths.push_back(s.path);
    return paths;
  }

  FakePlatform fake_;
  JobSettings settings_;
  const RunLog log_;  // keeps nothing
  const RunContext run_ = RunContextOf(fake_.platform);
  ConsoleLogTeller teller_ = Lines(run_);
  const ApplyStep step_{run_, settings_, teller_};
  const FileSystem::FileState read_{1, 2, 3, 4, 5};
  const FileSystem::FileState changed_{1, 2, 3, 4, 6};
};

TEST_F(SectionWriterTest, PlansReadFromTheCurrentStateAreCarriedOut) {
  fake_.files.settled_states[kJob] = read_;
  SectionWriter writer(step_, true);
  for (int n = 1; n <= 100; ++n) EXPECT_FALSE(writer.Apply(Write(n, n == 1, read_)));
  EXPECT_FALSE(writer.Drain());
  EXPECT_EQ(writer.summary().created, 100);
  EXPECT_EQ(fake_.links.saved.size(), 100u);
  EXPECT_TRUE(writer.Idle());
}

TEST_F(SectionWriterTest, AChangedOrUnknownStateDropsThePlanAndEverythingAfterIt) {
  struct Case {
    const char* name;
    bool known;  // the file has a settled state now
  };
  for (const Case c : {Case{"changed", true}, Case{"unknown", false}}) {
    FakePlatform fake;
    fake.files.AddFolder("C:\\Links");
    if (c.known) fake.files.settled_states[kJob] = changed_;
    const RunContext run = RunContextOf(fake.platform);
    ConsoleLogTeller teller = Lines(run);
    SectionWriter writer(ApplyStep{run, settings_, teller}, true);
    std::optional<SectionWriter::Rewind> rewind = writer.Apply(Write(1, true, std::nullopt));
    for (int n = 2; n <= 4 && !rewind; ++n) rewind = writer.Apply(Write(n, false, read_));
    if (!rewind) rewind = writer.Drain();
    ASSERT_TRUE(rewind) << c.name;
    EXPECT_EQ(rewind->section, 2) << c.name;
    std::vector<std::string> saved;
    for (const auto& s : fake.links.saved) saved.push_back(s.path);
    EXPECT_EQ(saved, std::vector<std::string>{"C:\\Links\\1.lnk"}) << c.name;
    // The rewind is reported once; the writer then takes plans again.
    EXPECT_TRUE(writer.Idle()) << c.name;
    EXPECT_FALSE(writer.Apply(Write(2, true, std::nullopt))) << c.name;
    EXPECT_FALSE(writer.Drain()) << c.name;
    EXPECT_EQ(writer.summary().created, 2) << c.name;
  }
}

// A link saver that holds the save of one link until the test lets it go, so
// that plans are queued behind the one being carried out.
class HeldSaver : public FakeLinkSaver {
 public:
  explicit HeldSaver(std::string held) : held_(std::move(held)) {}

  int32_t Save(const LinkProperties& props, const std::string& link_path) override {
    if (link_path == held_) {
      std::unique_lock<std::mutex> lock(mutex_);
      reached_ = true;
      changed_.notify_all();
      changed_.wait(lock, [this] { return released_; });
    }
    return FakeLinkSaver::Save(props, link_path);
  }
  // Returns once the writer is inside the held save.
  void AwaitHeld() {
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [this] { return reached_; });
  }
  void Release() {
    std::lock_guard<std::mutex> lock(mutex_);
    released_ = true;
    changed_.notify_all();
  }

 private:
  const std::string held_;
  std::mutex mutex_;
  std::condition_variable changed_;
  bool reached_ = false;
  bool released_ = false;
};

std::vector<std::string> Links(int from, int to) {
  std::vector<std::string> paths;
  for (int n = from; n <= to; ++n) paths.push_back("C:\\Links\\" + std::to_string(n) + ".lnk");
  return paths;
}

TEST_F(SectionWriterTest, AnErrorStopsTheWriterAtItsPlanWithPlansQueuedBehindIt) {
  fake_.files.settled_states[kJob] = read_;  // the plans behind would all count
  HeldSaver saver("C:\\Links\\1.lnk");
  fake_.platform.links = &saver;
  const RunContext run = RunContextOf(fake_.platform);
  ConsoleLogTeller teller = Lines(run);
  SectionWriter writer(ApplyStep{run, settings_, teller}, true);
  EXPECT_FALSE(writer.Apply(Write(1, true, std::nullopt)));
  saver.AwaitHeld();
  // Queued while section 1 is being written: the writer takes them as one
  // batch once it is done.
  for (int n = 2; n <= 20; ++n) EXPECT_FALSE(writer.Apply(Write(n, false, read_)));
  fake_.console.fail_after = 4;  // section 5's console line cannot be written
  saver.Release();
  // The error comes out on the caller's thread, and nothing after its plan
  // was carried out.
  EXPECT_THROW(writer.Drain(), EInOutError);
  EXPECT_EQ(Saved(saver), Links(1, 5));
  EXPECT_EQ(fake_.console.lines.size(), 4u);
  // It stays the outcome: nothing handed over later is carried out either.
  EXPECT_THROW(writer.Apply(Write(21, false, read_)), EInOutError);
  EXPECT_THROW(writer.Drain(), EInOutError);
  EXPECT_EQ(Saved(saver), Links(1, 5));
  // The writer, waiting since the error, ends with the object.
}

TEST_F(SectionWriterTest, TheDestructorCarriesOutWhatIsQueued) {
  // As a run that ends early would have done before it ends: the queued
  // plans in order, up to one the job file's state drops (unknown here),
  // which is not read again.
  fake_.files.settled_states[kJob] = read_;
  HeldSaver saver("C:\\Links\\1.lnk");
  fake_.platform.links = &saver;
  const RunContext run = RunContextOf(fake_.platform);
  std::optional<SectionWriter> writer;
  ConsoleLogTeller teller = Lines(run);
  writer.emplace(ApplyStep{run, settings_, teller}, true);
  EXPECT_FALSE(writer->Apply(Write(1, true, std::nullopt)));
  saver.AwaitHeld();
  for (int n = 2; n <= 5; ++n) EXPECT_FALSE(writer->Apply(Write(n, false, read_)));
  EXPECT_FALSE(writer->Apply(Write(6, false, std::nullopt)));
  EXPECT_FALSE(writer->Apply(Write(7, false, read_)));
  // The save is let go a little later, so that the destructor most likely
  // finds sections 2 to 7 still queued; the outcome is the same if not.
  std::thread release([&saver] {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    saver.Release();
  });
  writer.reset();
  release.join();
  EXPECT_EQ(Saved(saver), Links(1, 5));
  std::vector<std::string> console;
  for (int n = 1; n <= 5; ++n) {
    console.push_back("Created [SHORTCUT" + std::to_string(n) + "]: " + Links(n, n)[0]);
  }
  EXPECT_EQ(fake_.console.lines, console);
}

}  // namespace
}  // namespace lw
