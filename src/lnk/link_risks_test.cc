#include "lnk/link_risks.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace lw::lnk {
namespace {

std::vector<std::string> NamesOf(const std::vector<LinkRisk>& risks) {
  std::vector<std::string> names;
  for (const LinkRisk& r : risks) names.emplace_back(r.name);
  return names;
}

LinkProperties Link(const std::string& target, const std::string& arguments) {
  LinkProperties link;
  link.target = target;
  link.arguments = arguments;
  return link;
}

// The switches PowerShell takes in their abbreviations, the dashes it takes
// for "-", and the values that make them risky; each case says whether the
// rule fires, so that a near miss (a value that is harmless, a prefix that
// names another switch) is held as firmly as a hit.
TEST(LinkRisks, ScriptHostSwitchesAsTheHostsAcceptThem) {
  const struct {
    const char* target;
    const char* arguments;
    bool flagged;
  } cases[] = {
      {"C:\\Windows\\System32\\WindowsPowerShell\\v1.0\\powershell.exe",
       "-ExecutionPolicy Bypass -File x.ps1", true},
      {"powershell", "-ep bypass -file x.ps1", true},
      {"powershell.exe", "-ex Unrestricted -file x.ps1", true},
      {"powershell.exe", "-exec:bypass -file x.ps1", true},
      {"powershell.exe", "-ExecutionPolicy RemoteSigned -File x.ps1", false},
      {"powershell.exe", "-ExecutionPolicy AllSigned -File x.ps1", false},
      {"pwsh.exe", "-w h -file x.ps1", true},
      {"pwsh.exe", "-WindowStyle Hidden -file x.ps1", true},
      {"pwsh.exe", "-win hid -file x.ps1", true},
      {"pwsh.exe", "-WindowStyle Minimized -file x.ps1", false},
      {"pwsh.exe", "-wd C:\\x -file x.ps1", false},  // -WorkingDirectory, not -WindowStyle
      {"PowerShell.EXE", "-e SQBFAFgA", true},
      {"powershell.exe", "-enc SQBFAFgA", true},
      {"powershell.exe", "-ec SQBFAFgA", true},
      {"powershell.exe", "/EncodedCommand SQBFAFgA", true},
      {"powershell.exe", "\xE2\x80\x93" "ep bypass -file x.ps1", true},  // en dash
      {"powershell.exe", "-NoProfile -File \"C:\\Program Files\\x.ps1\"", false},
      {"powershell.exe", "-ep", false},  // a switch without its value
      {"C:\\Windows\\System32\\cmd.exe", "/c powershell -w hidden -c calc", true},
      {"C:\\Windows\\System32\\cmd.exe", "/c start notepad", false},
      {"C:\\Windows\\System32\\cmd.exe", "/c echo -ep bypass", false},  // no PowerShell started
      {"wscript.exe", "//B C:\\x.vbs", true},
      {"cscript.exe", "//E:jscript C:\\x.txt", true},
      {"wscript.exe", "C:\\x.vbs", false},
      {"mshta.exe", "javascript:close()", true},
      {"mshta.exe", "https://example.test/x.hta", true},
      {"mshta.exe", "C:\\Apps\\app.hta", false},
      {"rundll32.exe", "javascript:\"\\..\\mshtml,RunHTMLApplication\"", true},
      {"rundll32.exe", "shell32.dll,Control_RunDLL", false},
      {"regsvr32.exe", "/s /n /u /i:http://example.test/x.sct scrobj.dll", true},
      {"regsvr32.exe", "/s C:\\Apps\\x.dll", false},
      {"C:\\Apps\\notpowershell.exe", "-ep bypass", false},  // not a script host
  };
  for (const auto& c : cases) {
    const std::vector<LinkRisk> risks = LinkRisks(Link(c.target, c.arguments), false);
    const bool flagged = !risks.empty() && risks.front().name == kScriptHostSwitches;
    EXPECT_EQ(flagged, c.flagged) << c.target << " " << c.arguments;
  }
}

TEST(LinkRisks, TheTextNamesTheHostAndTheSwitchesAsWritten) {
  const std::vector<LinkRisk> risks =
      LinkRisks(Link("C:\\Windows\\powershell.exe", "-NoProfile -ep Bypass -w h -File a.ps1"), false);
  ASSERT_EQ(NamesOf(risks), std::vector<std::string>{"ScriptHostSwitches"});
  EXPECT_EQ(risks[0].text,
            "starts powershell with -ep Bypass, -w h, which runs a script hidden, encoded or past the "
            "execution policy; antivirus products quarantine such links: start a signed script file "
            "without these switches");
}

TEST(LinkRisks, ArgumentsTooLongOrPadded) {
  const struct {
    std::string arguments;
    std::vector<std::string> names;
  } cases[] = {
      {std::string(260, 'a'), {}},
      {std::string(261, 'a'), {"LongArguments"}},
      // Characters, not bytes: 200 two-byte letters are 200 characters.
      {[] { std::string s; for (int i = 0; i < 200; ++i) s += "\xC3\xA9"; return s; }(), {}},
      {"a" + std::string(7, ' ') + "b", {}},
      {"a" + std::string(8, ' ') + "b", {"PaddedArguments"}},
      {"a\t\t\t\t    b", {"PaddedArguments"}},
      {"a\nb", {"PaddedArguments"}},
      {"a\x0B" "b", {"PaddedArguments"}},
      {std::string(300, ' ') + "calc", {"LongArguments", "PaddedArguments"}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(NamesOf(LinkRisks(Link("C:\\Apps\\app.exe", c.arguments), false)), c.names)
        << c.arguments.size();
  }
  EXPECT_EQ(LinkRisks(Link("C:\\a.exe", "a" + std::string(9, ' ') + "b"), false)[0].text,
            "the arguments hold a run of 9 blanks, which can push the real command out of the "
            "Properties dialog's view: remove the padding");
}

TEST(LinkRisks, RemotePathsOfIconTargetAndWorkingFolder) {
  const struct {
    const char* path;
    bool remote;
  } paths[] = {
      {"\\\\server\\share\\app.ico", true},
      {"//server/share/app.ico", true},
      {"\\\\?\\UNC\\server\\share\\app.ico", true},
      {"https://example.test/app.ico", true},
      {"file://server/app.ico", true},
      {"FILE:C:/x.ico", true},
      {"C:\\Apps\\app.ico", false},
      {"C://Apps/app.ico", false},
      {"\\\\?\\C:\\Apps\\app.ico", false},
      {"\\\\.\\C:\\Apps\\app.ico", false},
      {"%SystemRoot%\\app.ico", false},
      {"\\Apps\\app.ico", false},
      {"", false},
  };
  for (const auto& p : paths) EXPECT_EQ(IsRemotePath(p.path), p.remote) << p.path;

  LinkProperties link = Link("\\\\server\\apps\\app.exe", "");
  link.icon_path = "\\\\server\\icons\\app.ico";
  link.working_directory = "\\\\server\\work";
  EXPECT_EQ(NamesOf(LinkRisks(link, false)),
            (std::vector<std::string>{"RemoteIcon", "RemoteTarget", "RemoteWorkingDirectory"}));
  // A .url's target is a URL by nature; its icon is still judged.
  link.target = "https://intranet.example/";
  EXPECT_EQ(NamesOf(LinkRisks(link, true)), std::vector<std::string>{"RemoteIcon"});
}

TEST(LinkRisks, NamesAreKnownInAnyLetterCase) {
  std::string_view canonical;
  EXPECT_TRUE(IsLinkRiskName("remoteicon", &canonical));
  EXPECT_EQ(canonical, "RemoteIcon");
  EXPECT_TRUE(IsLinkRiskName("WRITABLETARGET"));
  EXPECT_FALSE(IsLinkRiskName("RemoteIcons"));
}

}  // namespace
}  // namespace lw::lnk
