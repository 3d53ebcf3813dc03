#include "driver/section_writer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/fake/fake_platform.h"

namespace lw {
namespace {

// The writer on its second thread, driven directly: a plan read ahead is
// carried out only while the job file is in the state it was read from.
class SectionWriterTest : public ::testing::Test {
 protected:
  static constexpr const char* kJob = "C:\\Jobs\\job.ini";

  SectionWriterTest() {
    settings_.JobFile = kJob;
    fake_.files.AddFolder("C:\\Links");
  }

  static SectionWriter::Pending Write(int n, bool exact,
                                      std::optional<FileSystem::FileState> read_state) {
    SectionWriter::Pending p;
    p.plan.number = n;
    p.plan.action = SectionAction::kWrite;
    p.plan.spec.link.target = "C:\\Apps\\app.exe";
    p.plan.spec.LinkFile = "C:\\Links\\" + std::to_string(n) + ".lnk";
    p.exact = exact;
    p.read_state = read_state;
    return p;
  }

  std::vector<std::string> Saved() const {
    std::vector<std::string> paths;
    for (const auto& s : fake_.links.saved) paths.push_back(s.path);
    return paths;
  }

  FakePlatform fake_;
  JobSettings settings_;
  const RunLog log_;  // keeps nothing
  const RunContext run_ = RunContextOf(fake_.platform);
  const ApplyStep step_{run_, settings_, log_};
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
    SectionWriter writer(ApplyStep{run, settings_, log_}, true);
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

}  // namespace
}  // namespace lw
