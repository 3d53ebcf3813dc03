#include "jobs/link_audit.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "common/text_codec.h"
#include "jobs/run_context.h"
#include "lnk/internet_shortcut.h"
#include "lnk/shell_link_encoder.h"
#include "platform/fake/fake_platform.h"

namespace lw {
namespace {

using Names = std::vector<std::string>;

LinkProperties Link(const std::string& target, const std::string& arguments = "") {
  LinkProperties link;
  link.target = target;
  link.arguments = arguments;
  return link;
}

// `bytes` with every occurrence of `from` replaced by `to`, of the same
// length, so that every size in the file still holds.
std::string Replaced(std::string bytes, const std::string& from, const std::string& to) {
  EXPECT_EQ(from.size(), to.size());
  size_t found = 0;
  for (size_t at = bytes.find(from); at != std::string::npos; at = bytes.find(from, at + to.size())) {
    bytes.replace(at, from.size(), to);
    ++found;
  }
  EXPECT_GT(found, 0u) << from;
  return bytes;
}

std::string Utf16(const std::string& ascii) { return Utf16LeBytes(Utf8ToUtf16(ascii)); }

class LinkAuditTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fake.files.AddFolder("C:\\");
    fake.files.AddFolder("C:\\Apps");
    fake.files.AddFile("C:\\Apps\\app.exe");
    fake.files.AddFolder("C:\\Windows");
    fake.files.AddFile("C:\\Windows\\notepad.exe");
    fake.environment.block = {"SystemRoot=C:\\Windows"};
  }

  std::map<std::string, Names> Audit() {
    std::map<std::string, Names> out;
    for (const AuditedLink& link : AuditLinks(RunContextOf(fake.platform), "C:\\Links")) {
      Names names;
      for (const AuditFinding& f : link.findings) names.emplace_back(f.name);
      out[link.path] = names;
    }
    return out;
  }

  FakePlatform fake;
};

// One folder of links, each showing one finding (or none), audited at once:
// every file is judged on its own, and a clean link gets nothing.
TEST_F(LinkAuditTest, EachLinkGetsItsOwnFindings) {
  fake.files.AddFile("C:\\Links\\clean.lnk", lnk::EncodeShellLink(Link("C:\\Apps\\app.exe")));
  fake.files.AddFile("C:\\Links\\variable.lnk",
                     lnk::EncodeShellLink(Link("%SystemRoot%\\notepad.exe")));  // ID list agrees once expanded
  fake.files.AddFile("C:\\Links\\gone.lnk", lnk::EncodeShellLink(Link("C:\\Apps\\old.exe")));
  fake.files.AddFile("C:\\Links\\drive.lnk", lnk::EncodeShellLink(Link("Q:\\Apps\\app.exe")));
  fake.files.AddFile("C:\\Links\\share.lnk", lnk::EncodeShellLink(Link("\\\\server\\apps\\app.exe")));
  fake.files.AddFile("C:\\Links\\sub\\hidden.lnk",
                     lnk::EncodeShellLink(Link("C:\\Windows\\notepad.exe", "x" + std::string(12, ' ') + "y")));
  fake.files.AddFile("C:\\Links\\broken.lnk", "not a link");
  fake.files.AddFile("C:\\Links\\trailing.lnk", lnk::EncodeShellLink(Link("C:\\Apps\\app.exe")) + "XX");
  LinkProperties url = Link("https://intranet.example/");
  url.icon_path = "\\\\server\\icons\\i.ico";
  fake.files.AddFile("C:\\Links\\intranet.url", lnk::EncodeInternetShortcut(url));
  fake.files.AddFile("C:\\Links\\notes.txt", "not looked at");

  EXPECT_EQ(Audit(), (std::map<std::string, Names>{
                         {"C:\\Links\\broken.lnk", {"Unreadable"}},
                         {"C:\\Links\\clean.lnk", {}},
                         {"C:\\Links\\drive.lnk", {"MissingDrive"}},
                         {"C:\\Links\\gone.lnk", {"MissingTarget"}},
                         {"C:\\Links\\intranet.url", {"RemoteIcon"}},
                         {"C:\\Links\\share.lnk", {"RemoteTarget", "MissingDrive"}},
                         {"C:\\Links\\sub\\hidden.lnk", {"PaddedArguments"}},
                         {"C:\\Links\\trailing.lnk", {"StrictRefused"}},
                         {"C:\\Links\\variable.lnk", {}},
                     }));
}

// The spoofing pattern, crafted from a link of our own encoder by changing
// one stored target and leaving the others: each pair that can disagree is
// caught, and the finding names what each part says.
TEST_F(LinkAuditTest, StoredTargetsThatDisagree) {
  const std::string plain = lnk::EncodeShellLink(Link("C:\\Apps\\app.exe"));
  // LinkInfo's 8-bit local path alone ("C:\Apps\app.exe" as a whole is
  // nowhere else in 8 bits).
  fake.files.AddFile("C:\\Links\\info.lnk", Replaced(plain, "C:\\Apps\\app.exe", "C:\\Temp\\run.exe"));
  // The environment block alone, both its 8-bit and its UTF-16 text.
  const std::string env = lnk::EncodeShellLink(Link("%SystemRoot%\\notepad.exe"));
  fake.files.AddFile("C:\\Links\\env.lnk",
                     Replaced(Replaced(env, "%SystemRoot%\\notepad.exe", "%SystemRoot%\\evilpad.exe"),
                              Utf16("%SystemRoot%\\notepad.exe"), Utf16("%SystemRoot%\\evilpad.exe")));

  const std::vector<AuditedLink> links = AuditLinks(RunContextOf(fake.platform), "C:\\Links");
  ASSERT_EQ(links.size(), 2u);
  ASSERT_FALSE(links[0].findings.empty());
  EXPECT_EQ(links[0].path, "C:\\Links\\env.lnk");
  EXPECT_EQ(links[0].findings[0].name, "TargetMismatch");
  EXPECT_EQ(links[0].findings[0].text,
            "its stored targets disagree (the ID list C:\\Windows\\notepad.exe, LinkInfo "
            "C:\\Windows\\notepad.exe and the environment block %SystemRoot%\\evilpad.exe), so Explorer "
            "can show one target while the link starts another: make the link again from the target it "
            "is meant to have");
  EXPECT_EQ(links[1].path, "C:\\Links\\info.lnk");
  ASSERT_FALSE(links[1].findings.empty());
  EXPECT_EQ(links[1].findings[0].name, "TargetMismatch");
  EXPECT_EQ(links[1].target, "C:\\Temp\\run.exe");  // what the tolerant reader takes
}

TEST_F(LinkAuditTest, RisksOfTheTargetAndItsPresenceTogether) {
  fake.files.AddFile("C:\\Links\\ps.lnk",
                     lnk::EncodeShellLink(Link("C:\\Windows\\System32\\powershell.exe",
                                               "-ep bypass -w hidden -file C:\\x.ps1")));
  const std::vector<AuditedLink> links = AuditLinks(RunContextOf(fake.platform), "C:\\Links");
  ASSERT_EQ(links.size(), 1u);
  ASSERT_EQ(links[0].findings.size(), 2u);
  EXPECT_EQ(links[0].findings[0].name, "ScriptHostSwitches");
  EXPECT_EQ(links[0].findings[1].name, "MissingTarget");
  EXPECT_EQ(links[0].findings[1].text,
            "its target C:\\Windows\\System32\\powershell.exe does not exist: remove the link or point it "
            "at the program's new place");
}

}  // namespace
}  // namespace lw
