#include "jobs/export.h"

#include <gtest/gtest.h>

#include "lnk/internet_shortcut.h"
#include "lnk/shell_link_encoder.h"
#include "platform/fake/fake_platform.h"

namespace lw {
namespace {

using Lines = std::vector<std::string>;

TEST(ExportTest, EveryShortcutBecomesASectionInPathOrder) {
  FakePlatform fake;
  LinkProperties app;
  app.target = "C:\\Apps\\app.exe";
  app.arguments = " --padded ";  // blanks at both ends must survive the lookup
  app.description = "\"quoted\"";
  app.show_command = 7;
  app.hotkey = 0x064E;
  app.run_as_admin = true;
  app.app_user_model_id = "Acme.App";
  LinkProperties url;
  url.target = "https://intranet.example/";
  url.icon_path = "C:\\icons.dll";
  url.icon_index = 3;
  fake.files.AddFile("C:\\Menu\\b\\App.lnk", lnk::EncodeShellLink(app));
  fake.files.AddFile("C:\\Menu\\a.url", lnk::EncodeInternetShortcut(url));
  fake.files.AddFile("C:\\Menu\\broken.lnk", "not a link");
  fake.files.AddFile("C:\\Menu\\notes.txt", "ignored");
  fake.files.AddFile("C:\\Other\\x.lnk", lnk::EncodeShellLink(app));  // not under the folder

  Lines lines;
  EXPECT_EQ(ExportShortcuts(fake.files, fake.text, "C:\\Menu", lines), 1);
  EXPECT_EQ(lines, (Lines{"; The shortcuts under C:\\Menu, exported by Linkwright",
                          "[Config]",
                          "NumberOfShortcuts=2",
                          "DisableReplacements=1",
                          "",
                          "[Shortcut1]",
                          "TargetFile=https://intranet.example/",
                          "IconFile=C:\\icons.dll",
                          "IconIndex=3",
                          "Action=Update",
                          "ShortcutFile=C:\\Menu\\a.url",
                          "",
                          "[Shortcut2]",
                          "TargetFile=C:\\Apps\\app.exe",
                          "Arguments=\" --padded \"",
                          "Description=\"\"quoted\"\"",
                          "ShowWindow=1",
                          "HotKey=Ctrl+Alt+N",
                          "RunAsAdmin=1",
                          "AppUserModelID=Acme.App",
                          "Action=Update",
                          "ShortcutFile=C:\\Menu\\b\\App.lnk",
                          "",
                          "; C:\\Menu\\broken.lnk was not exported: it is not a readable shell link"}));
}

TEST(ExportTest, TextOutsideAsciiGetsAByteOrderMarkAndLineBreaksCannotBeExported) {
  FakePlatform fake;
  LinkProperties link;
  link.target = "C:\\Apps\\caf\xC3\xA9.exe";
  fake.files.AddFile("C:\\Menu\\a.lnk", lnk::EncodeShellLink(link));
  link.description = "two\r\nlines";
  fake.files.AddFile("C:\\Menu\\b.lnk", lnk::EncodeShellLink(link));
  Lines lines;
  EXPECT_EQ(ExportShortcuts(fake.files, fake.text, "C:\\Menu", lines), 1);
  EXPECT_EQ(lines.front(), "\xEF\xBB\xBF; The shortcuts under C:\\Menu, exported by Linkwright");
  EXPECT_EQ(lines[6], "TargetFile=C:\\Apps\\caf\xC3\xA9.exe");
  EXPECT_EQ(lines.back(), "; C:\\Menu\\b.lnk was not exported: a value holds a line break");
}

}  // namespace
}  // namespace lw
