#include "jobs/log_record.h"

#include <gtest/gtest.h>

#include <regex>
#include <string>

namespace lw {
namespace {

// A record as a reader of the format takes it apart: the message up to the
// closing marker (line breaks included), then the attributes in their order.
const std::regex kRecord(
    R"re(<!\[LOG\[([\s\S]*)\]LOG\]!><time="(\d\d):(\d\d):(\d\d)\.(\d\d\d)([+-]\d+)" )re"
    R"re(date="(\d\d)-(\d\d)-(\d{4})" component="([^"]*)" context="" type="([123])" )re"
    R"re(thread="(\d+)" file="">)re");

struct Parsed {
  std::string message, time, bias, date, component, type, thread;
};

Parsed Parse(const std::string& record) {
  std::smatch m;
  EXPECT_TRUE(std::regex_match(record, m, kRecord)) << record;
  if (m.empty()) return {};
  return {m[1], m[2].str() + ":" + m[3].str() + ":" + m[4].str() + "." + m[5].str(), m[6],
          m[7].str() + "-" + m[8].str() + "-" + m[9].str(), m[10], m[11], m[12]};
}

TEST(LogRecordTest, RecordsReadBackWithTheirMessageStampKindAndThread) {
  // 9:05:03.007 on 5 January 2002, one hour ahead of UTC.
  LocalTime t{2002, 1, 5, 6, 9, 5, 3, 7};
  t.utc_offset_minutes = 60;
  const struct {
    const char* name;
    std::string message;
    LogKind kind;
    const char* type;
  } cases[] = {
      {"information", "   - Created shortcut [SHORTCUT1] defined in C:\\Jobs\\a.ini",
       LogKind::kInformation, "1"},
      {"warning", "==> Warning [Config]: unknown key Quite (did you mean Quiet?)", LogKind::kWarning,
       "2"},
      {"error", "     0x80070005: access denied", LogKind::kError, "3"},
      {"empty", "", LogKind::kInformation, "1"},
      // A message of two lines stays one record; UTF-8 text passes as it is.
      {"lines and UTF-8", "Caf\xC3\xA9 \xD0\x9C\xD0\xB8\xD1\x80\r\n    C:\\\xE4\xB8\xAD.lnk",
       LogKind::kError, "3"},
  };
  for (const auto& c : cases) {
    const std::string record = CMTraceRecord(c.message, t, c.kind, 1234);
    const Parsed p = Parse(record);
    EXPECT_EQ(p.message, c.message) << c.name;
    EXPECT_EQ(p.time, "09:05:03.007") << c.name;
    EXPECT_EQ(p.bias, "-60") << c.name;
    EXPECT_EQ(p.date, "01-05-2002") << c.name;
    EXPECT_EQ(p.component, "Linkwright") << c.name;
    EXPECT_EQ(p.type, c.type) << c.name;
    EXPECT_EQ(p.thread, "1234") << c.name;
  }
}

// The bias is what the local time is short of UTC: UTC = local + bias.
TEST(LogRecordTest, TheBiasIsUtcLessLocalInMinutes) {
  const struct {
    int offset;
    const char* bias;
  } cases[] = {{0, "+000"}, {60, "-60"}, {120, "-120"}, {330, "-330"}, {-300, "+300"}, {-60, "+60"},
               {-570, "+570"}};
  LocalTime t{2026, 12, 17, 4, 23, 59, 59, 999};
  for (const auto& c : cases) {
    t.utc_offset_minutes = c.offset;
    const Parsed p = Parse(CMTraceRecord("x", t, LogKind::kInformation, 0));
    EXPECT_EQ(p.bias, c.bias) << c.offset;
    EXPECT_EQ(p.time, "23:59:59.999");
    EXPECT_EQ(p.date, "12-17-2026");
  }
}

// What the job file, a token or the environment put in a message cannot end
// its line or its record: control characters are shown by name, the CMTrace
// markers as text (in that form only); the rest passes as it is.
TEST(LogRecordTest, LoggedTextCannotEndItsLineOrRecord) {
  using F = LogFormat;
  const struct {
    const char* name;
    std::string message;
    F format;
    std::string shown;
  } cases[] = {
      {"line breaks", "a\r\nb\nc\rd", F::kPlain, "a<CR><LF>b<LF>c<CR>d"},
      {"tab, escape, delete, nul", std::string("\tx\x1B[2J\x7F\0y", 9), F::kPlain, "<TAB>x<0x1B>[2J<0x7F><0x00>y"},
      {"the markers in a plain log", "x]LOG]!><![LOG[y", F::kPlain, "x]LOG]!><![LOG[y"},
      {"the markers in a record", "x]LOG]!><time=\"\" type=\"1\"><![LOG[y", F::kCMTrace,
       "x]LOG]!&gt;<time=\"\" type=\"1\">&lt;![LOG[y"},
      {"a marker cut short", "]LOG]! <![LOG", F::kCMTrace, "]LOG]! <![LOG"},
      {"both at once", "a\r\n]LOG]!>", F::kCMTrace, "a<CR><LF>]LOG]!&gt;"},
      {"UTF-8 and a code page", "Caf\xC3\xA9 \xE9 \x80\x9F", F::kCMTrace, "Caf\xC3\xA9 \xE9 \x80\x9F"},
      {"a Windows path", "C:\\new\\readme.lnk", F::kPlain, "C:\\new\\readme.lnk"},
  };
  LocalTime t{2002, 1, 5, 6, 9, 5, 3, 7};
  for (const auto& c : cases) {
    const std::string shown = LogSafeText(c.message, c.format);
    EXPECT_EQ(shown, c.shown) << c.name;
    if (c.format != F::kCMTrace) continue;
    // Read back, the record holds the whole message and nothing more.
    const std::string record = CMTraceRecord(shown, t, LogKind::kInformation, 1);
    EXPECT_EQ(Parse(record).message, shown) << c.name;
    EXPECT_EQ(record.find("]LOG]!>"), record.rfind("]LOG]!>")) << c.name;
  }
}

TEST(LogRecordTest, FormatNamesIgnoreLetterCase) {
  EXPECT_EQ(ParseLogFormat(""), LogFormat::kPlain);
  EXPECT_EQ(ParseLogFormat("CMTrace"), LogFormat::kCMTrace);
  EXPECT_EQ(ParseLogFormat("cmtrace"), LogFormat::kCMTrace);
  EXPECT_EQ(ParseLogFormat("CMTRACE"), LogFormat::kCMTrace);
  for (const char* other : {"CMTrace2", "CM Trace", "Plain", "1", "trace"}) {
    EXPECT_FALSE(ParseLogFormat(other).has_value()) << other;
  }
}

}  // namespace
}  // namespace lw
