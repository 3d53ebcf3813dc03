#include "jobs/run_log.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/fake/fake_platform.h"

namespace lw {
namespace {

const char kLog[] = "C:\\Logs\\run.txt";

class RunLogTest : public ::testing::Test {
 protected:
  RunLogTest() {
    // 3:04:05 PM on Saturday 14 December 2002, US settings.
    fake.clock.now = LocalTime{2002, 12, 14, 6, 15, 4, 5, 250};
  }
  // The log at `path` on the fake, in the system's code page.
  RunLog Log(const std::string& path = kLog) { return RunLog(fake.files, fake.clock, fake.text, path); }
  FakePlatform fake;
  const RunLog log = Log();
};

TEST_F(RunLogTest, AppendsOneStampedLinePerMessage) {
  log.Write("Reading [SHORTCUT1]");
  log.Write("");
  EXPECT_EQ(fake.files.Content(kLog),
            "12/14/2002 3:04:05 PM  Reading [SHORTCUT1]\r\n"
            "12/14/2002 3:04:05 PM  \r\n");
  EXPECT_EQ(fake.files.append_calls, 2);
}

TEST_F(RunLogTest, StampFollowsRegionAndMidnightHasDateAlone) {
  fake.clock.regional.short_date = "dd.MM.yyyy";
  fake.clock.regional.clock_24h = true;
  fake.clock.regional.hour_leading_zero = true;
  fake.clock.now = LocalTime{2002, 1, 5, 6, 0, 0, 0, 900};
  log.Write("midnight");
  fake.clock.now.second = 1;
  log.Write("a second later");
  EXPECT_EQ(fake.files.Content(kLog),
            "05.01.2002  midnight\r\n"
            "05.01.2002 00:00:01  a second later\r\n");
}

// The regional texts are in the system's code page (the fake's is 1252);
// a Unicode run's lines are UTF-8 throughout.
TEST_F(RunLogTest, AUnicodeRunWritesTheStampInUtf8Too) {
  fake.clock.regional.pm = "p.\xA0m.";
  log.Write("Caf\xC3\xA9");
  RunLog(fake.files, fake.clock, fake.utf8_text, kLog).Write("Caf\xC3\xA9");
  EXPECT_EQ(fake.files.Content(kLog),
            "12/14/2002 3:04:05 p.\xA0m.  Caf\xC3\xA9\r\n"
            "12/14/2002 3:04:05 p.\xC2\xA0m.  Caf\xC3\xA9\r\n");
}

// LogFormat=CMTrace: one record per message from the same reading of the
// clock, its kind as its type, the writing thread, appended as a plain line
// is; the plain form pays no heed to the kind.
TEST_F(RunLogTest, TheCMTraceFormatAppendsOneRecordPerMessage) {
  fake.clock.now.utc_offset_minutes = -300;
  fake.clock.thread_id = 77;
  const RunLog cmtrace(fake.files, fake.clock, fake.utf8_text, kLog, nullptr, LogFormat::kCMTrace);
  cmtrace.Write("Caf\xC3\xA9", LogKind::kWarning);
  cmtrace.Write({"   - Error 5", " deleting"}, LogKind::kError);
  cmtrace.Write("Done");
  log.Write("plain", LogKind::kError);
  const std::string tail =
      "\" component=\"Linkwright\" context=\"\" type=\"";
  EXPECT_EQ(fake.files.Content(kLog),
            "<![LOG[Caf\xC3\xA9]LOG]!><time=\"15:04:05.250+300\" date=\"12-14-2002" + tail +
                "2\" thread=\"77\" file=\"\">\r\n"
                "<![LOG[   - Error 5 deleting]LOG]!><time=\"15:04:05.250+300\" date=\"12-14-2002" +
                tail + "3\" thread=\"77\" file=\"\">\r\n"
                "<![LOG[Done]LOG]!><time=\"15:04:05.250+300\" date=\"12-14-2002" + tail +
                "1\" thread=\"77\" file=\"\">\r\n"
                "12/14/2002 3:04:05 PM  plain\r\n");
  EXPECT_EQ(fake.files.append_calls, 4);
}

// A message that holds line breaks (a token's value, the environment's) is
// one physical line in both forms: nothing in it passes for a line of its
// own, stamped or not.
TEST_F(RunLogTest, AMessageIsOnePhysicalLineWhateverItHolds) {
  const std::string forged = "x.lnk\r\n12/14/2002 3:04:05 PM  ==> forged";
  log.Write(forged, LogKind::kError);
  EXPECT_EQ(fake.files.Content(kLog), "12/14/2002 3:04:05 PM  x.lnk<CR><LF>12/14/2002 3:04:05 PM  ==> forged\r\n");

  FakePlatform other;
  const RunLog cmtrace(other.files, other.clock, other.utf8_text, kLog, nullptr, LogFormat::kCMTrace);
  cmtrace.WriteEvent({"   - Error creating shortcut in [SHORTCUT1]: a]LOG]!><time=\"\">", "     b\n<![LOG[c"},
                     LogKind::kError);
  const std::string text = other.files.Content(kLog);
  EXPECT_EQ(text.rfind("<![LOG[   - Error creating shortcut in [SHORTCUT1]: a]LOG]!&gt;<time=\"\"> "
                       "b<LF>&lt;![LOG[c]LOG]!><time=", 0),
            0u)
      << text;
  EXPECT_EQ(text.find("\r\n"), text.size() - 2);
}

// An event of several lines: its lines as they are in the plain form, one
// record in the CMTrace form, whose message keeps every line in order on one
// line (the indent of the lines after the first dropped), so that a viewer
// that shows errors only still shows the path with the error.
TEST_F(RunLogTest, AnEventIsItsLinesInThePlainFormAndOneRecordInTheCMTraceForm) {
  const std::vector<std::string> event = {"==> Trying to create Shortcut 4, file is", "    C:\\L\\x.lnk",
                                          "   - Error 5 creating shortcut in [SHORTCUT4]", "",
                                          "     0x80070005: access denied"};
  log.WriteEvent(event, LogKind::kError);
  const std::string stamp = "12/14/2002 3:04:05 PM  ";
  EXPECT_EQ(fake.files.Content(kLog), stamp + event[0] + "\r\n" + stamp + event[1] + "\r\n" + stamp +
                                          event[2] + "\r\n" + stamp + "\r\n" + stamp + event[4] + "\r\n");

  FakePlatform other;
  const RunLog cmtrace(other.files, other.clock, other.utf8_text, kLog, nullptr, LogFormat::kCMTrace);
  cmtrace.WriteEvent(event, LogKind::kError);
  cmtrace.WriteEvent({}, LogKind::kError);  // nothing
  const std::string text = other.files.Content(kLog);
  EXPECT_EQ(text.rfind("<![LOG[==> Trying to create Shortcut 4, file is C:\\L\\x.lnk - Error 5 creating shortcut "
                       "in [SHORTCUT4] 0x80070005: access denied]LOG]!><time=", 0),
            0u)
      << text;
  EXPECT_NE(text.find(" type=\"3\" "), std::string::npos);
  EXPECT_EQ(text.find("\r\n"), text.size() - 2);  // one record, one line
  EXPECT_EQ(other.files.append_calls, 1);
}

TEST_F(RunLogTest, OffOrWithoutPathTouchesNothing) {
  RunLog().Write("x");
  Log("").Write("x");
  Log("").Write({"x", "y"});
  EXPECT_FALSE(Log("").Keeps());
  EXPECT_EQ(fake.files.append_calls, 0);
  EXPECT_FALSE(fake.files.Has(kLog));
}

TEST_F(RunLogTest, FailuresAreSwallowed) {
  fake.files.read_only.insert("C:\\LOGS\\RUN.TXT");
  log.Write("lost");
  EXPECT_FALSE(fake.files.Has(kLog));
  EXPECT_EQ(fake.files.append_calls, 1);  // a plain failure is not retried
  EXPECT_EQ(fake.clock.slept_ms, 0);
}

// A run hands its log a LogTrouble: the first lost line is told once, with
// the file and why; the lines after it are lost without a word more.
TEST_F(RunLogTest, TheFirstLostLineOfARunIsToldOnceWithWhy) {
  std::vector<std::string> told;
  const auto trouble = std::make_shared<LogTrouble>();
  trouble->tell = [&told](const std::string& line) { told.push_back(line); };
  auto troubled = [&](const std::string& path) {
    return RunLog(fake.files, fake.clock, fake.text, path, trouble);
  };
  const struct {
    const char* path;
    const char* why;
  } cases[] = {
      {"C:\\Missing\\run.txt", "its folder C:\\Missing\\ does not exist"},
      {"C:\\Logs\\folder.txt", "it is a folder"},
      {"C:\\Logs\\locked.txt",
       "it cannot be opened for writing (read-only, no access, held by another program, or the disk is full)"},
      {"C:\\Logs\\new.txt", "it cannot be made in its folder (no access, or the disk is full)"},
  };
  fake.files.AddFolder("C:\\Logs");
  fake.files.AddFolder("C:\\Logs\\folder.txt");
  fake.files.AddFile("C:\\Logs\\locked.txt", "earlier\r\n");
  // The fake appends wherever it may; these are the places it may not.
  fake.files.read_only = {"C:\\MISSING\\RUN.TXT", "C:\\LOGS\\LOCKED.TXT", "C:\\LOGS\\NEW.TXT"};
  for (const auto& c : cases) {
    told.clear();
    trouble->told = false;
    trouble->lost = false;
    const RunLog lost = troubled(c.path);
    const int calls = fake.files.append_calls;
    lost.Write("lost");
    lost.Write("lost too");
    // Once a line is lost the later ones are not tried: a disk that filled
    // up keeps no shorter line after a gap.
    EXPECT_EQ(fake.files.append_calls, calls + 1) << c.path;
    EXPECT_EQ(told, (std::vector<std::string>{std::string("Warning - cannot write the log file ") + c.path + ": " +
                                              c.why}))
        << c.path;
  }
  // A log that works says nothing; nor does one without a LogTrouble.
  told.clear();
  trouble->told = false;
  trouble->lost = false;
  troubled(kLog).Write("kept");
  EXPECT_TRUE(told.empty());
  Log("C:\\Missing\\run.txt").Write("lost");
  EXPECT_TRUE(told.empty());
}

TEST_F(RunLogTest, UsesAtMost259CharactersOfThePath) {
  const std::string folder = "C:\\" + std::string(250, 'f') + "\\";
  const std::string path = folder + "run-log-file.txt";
  Log(path).Write("x");
  EXPECT_TRUE(fake.files.Has(path.substr(0, 259)));
  EXPECT_FALSE(fake.files.Has(path));
}

TEST_F(RunLogTest, BusyFileIsRetriedForAboutTwoSeconds) {
  // Held for a while by another writer: the line still arrives.
  fake.files.busy_appends = 5;
  log.Write("kept");
  EXPECT_EQ(fake.files.Content(kLog), "12/14/2002 3:04:05 PM  kept\r\n");
  EXPECT_EQ(fake.files.append_calls, 6);
  EXPECT_GT(fake.clock.slept_ms, 0);
  EXPECT_LE(fake.clock.slept_ms, 500);

  // Held for good: the line is given up after about two seconds of waiting.
  FakePlatform held;
  held.files.busy_appends = 1000000;
  RunLog(held.files, held.clock, held.text, kLog).Write("lost");
  EXPECT_FALSE(held.files.Has(kLog));
  EXPECT_GE(held.clock.slept_ms, 1500);
  EXPECT_LE(held.clock.slept_ms, 2500);
}

}  // namespace
}  // namespace lw
