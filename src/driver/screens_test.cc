#include "driver/screens.h"

#include <gtest/gtest.h>

#include "common/errors.h"
#include "platform/fake/fake_platform.h"

namespace lw {
namespace {

std::vector<std::string> SplitCrlf(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t k; (k = text.find("\r\n", start)) != std::string::npos; start = k + 2) {
    lines.push_back(text.substr(start, k - start));
  }
  EXPECT_EQ(start, text.size()) << "text does not end in CR LF";
  return lines;
}

TEST(ScreensTest, BannerIsFiveLinesWithTheTitleSecond) {
  FakePlatform fake;
  ShowBanner(fake.console);
  EXPECT_EQ(fake.console.lines,
            (std::vector<std::string>{"", "Orvel Linkwright", "", "", ""}));
}

TEST(ScreensTest, HelpScreenNamesTheProgramAsGiven) {
  for (const std::string name : {"LWBUILD", "lwbuild"}) {
    FakePlatform fake;
    ShowHelp(fake.console, name);
    EXPECT_EQ(fake.console.lines,
              (std::vector<std::string>{
                  "",
                  "This program will create shortcuts that are defined in an INI file.",
                  "Specify the name of the INI file you want to use on the command line",
                  "Use " + name + " /D to dump LW_DEMO.INI to disk as an example.",
                  "",
                  "Special variables (known as Varisigns) may be used in the INI file.",
                  "Use " + name + " /L to list the available tokens and their values.",
                  name + " /? will show this help screen.",
                  "",
                  "Visit us on the web: https://linkwright.example.org",
                  "",
                  "Use " + name + " /C JOB to see what the INI file JOB would do, without doing it.",
                  "Use " + name + " /E FOLDER to print an INI file for the shortcuts in FOLDER.",
                  "Use " + name + " /I FILE to print an INI file for the policy shortcuts in FILE.",
                  "Use " + name + " --json JOB or --json /C JOB to print a JSON report instead.",
                  name + " --version will show the version number.",
                  "Every INI file key is described in job-files.md, in the docs folder",
                  "that comes with the program.",
                  "",
              }));
  }
}

TEST(ScreensTest, FailedConsoleLineRaisesAnOutputError) {
  FakePlatform fake;
  fake.console.fail_after = 1;
  EXPECT_THROW(ShowBanner(fake.console), EInOutError);
  EXPECT_EQ(fake.console.lines.size(), 1u);
}

TEST(ScreensTest, DemoFileIsWrittenBesideTheProgram) {
  FakePlatform fake;
  fake.files.program_path = "C:\\Tools\\LWBUILD.EXE";
  fake.files.current_folder = "C:\\Elsewhere";
  WriteDemoJobFile(fake.files);
  const std::string bytes = fake.files.Content("C:\\Tools\\LW_DEMO.INI");
  EXPECT_FALSE(fake.files.Has("C:\\Elsewhere\\LW_DEMO.INI"));
  EXPECT_EQ(bytes, DemoJobFileText());

  std::vector<std::string> lines = SplitCrlf(bytes);
  ASSERT_EQ(lines.size(), 34u);
  EXPECT_EQ(lines[0], "; Demo INI file for Linkwright by Quarrow");
  EXPECT_EQ(lines[5], "; LogFile is the path & filename of the log file.  Default is LW_LOG.TXT.");
  EXPECT_EQ(lines[9], "; DisableReplacements=0 to turn on Varisign Tecnology, 1 for off");
  EXPECT_EQ(lines[22], "Shortcutfile=#DESKTOP#\\New Notepad Shortcut.lnk");
  EXPECT_EQ(lines[29], "Hotkey_char=N");
  EXPECT_EQ(lines[31], "");
  EXPECT_EQ(lines[32], "; See documentation for detailed description of above settings.");
  EXPECT_EQ(lines[33].rfind("; ", 0), 0u);
  EXPECT_NE(lines[33].find("https://linkwright.example.org"), std::string::npos);
  // The confirmation line is the driver's; the writer prints nothing.
  EXPECT_TRUE(fake.console.lines.empty());

  // A second run replaces the file with the same bytes.
  fake.files.AddFile("C:\\Tools\\LW_DEMO.INI", "old content that is longer than nothing");
  WriteDemoJobFile(fake.files);
  EXPECT_EQ(fake.files.Content("C:\\Tools\\LW_DEMO.INI"), bytes);
}

TEST(ScreensTest, UnwritableDemoFileRaisesThePlatformMessage) {
  FakePlatform fake;
  fake.files.program_path = "C:\\Tools\\LWBUILD.EXE";
  fake.files.read_only.insert("C:\\TOOLS\\LW_DEMO.INI");
  try {
    WriteDemoJobFile(fake.files);
    FAIL() << "no error raised";
  } catch (const EInOutError& e) {
    EXPECT_STREQ(e.what(), "Cannot write C:\\Tools\\LW_DEMO.INI: Access is denied");
  }
}

}  // namespace
}  // namespace lw
