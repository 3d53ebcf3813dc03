#include "driver/screens.h"

#include "common/errors.h"
#include "common/version.h"
#include "platform/console.h"
#include "platform/file_system.h"
#include "platform/path_rules.h"
#include "platform/platform.h"

namespace lw {

const char kPublisherAddress[] = "https://linkwright.example.org";
const char kDemoFileName[] = "LW_DEMO.INI";

void WriteConsoleLine(const std::string& text) {
  if (!Sys().console->WriteLine(text)) {
    throw EInOutError("Unable to write to standard output");
  }
}

void ShowBanner() {
  WriteConsoleLine("");
  WriteConsoleLine("Orvel Linkwright");
  WriteConsoleLine("");
  WriteConsoleLine("");
  WriteConsoleLine("");
}

void ShowHelp(const std::string& command) {
  WriteConsoleLine("");
  WriteConsoleLine("This program will create shortcuts that are defined in an INI file.");
  WriteConsoleLine("Specify the name of the INI file you want to use on the command line");
  WriteConsoleLine("Use " + command + " /D to dump LW_DEMO.INI to disk as an example.");
  WriteConsoleLine("");
  WriteConsoleLine("Special variables (known as Varisigns) may be used in the INI file.");
  WriteConsoleLine("Use " + command + " /L to list the available tokens and their values.");
  WriteConsoleLine(command + " /? will show this help screen.");
  WriteConsoleLine("");
  WriteConsoleLine(std::string("Visit us on the web: ") + kPublisherAddress);
  WriteConsoleLine("");
  // The switches that came later, after the original screen (kept as it was,
  // word for word) and in its manner, and where the full key reference is:
  // every package puts job-files.md in a docs folder beside the README.
  WriteConsoleLine("Use " + command + " /C JOB to see what the INI file JOB would do, without doing it.");
  WriteConsoleLine("Use " + command + " /E FOLDER to print an INI file for the shortcuts in FOLDER.");
  WriteConsoleLine(command + " --version will show the version number.");
  WriteConsoleLine("Every INI file key is described in job-files.md, in the docs folder");
  WriteConsoleLine("that comes with the program.");
  WriteConsoleLine("");
}

std::string VersionText() { return std::string(LW_PRODUCT_NAME " ") + LW_VERSION; }

std::string DemoJobFileText() {
  static const char* const kLines[] = {
      "; Demo INI file for Linkwright by Quarrow",
      "; Each INI file must have ONE [Config] section as shown:",
      "[Config]",
      "; Set NumberOfShortcuts to the number of shortcuts defined in this INI.",
      "NumberOfShortcuts=1",
      "; LogFile is the path & filename of the log file.  Default is LW_LOG.TXT.",
      "Logfile=",
      "; KeepLog - set to 0 to disable logging, 1 to enable.",
      "KeepLog=0",
      "; DisableReplacements=0 to turn on Varisign Tecnology, 1 for off",
      "DisableReplacements=0",
      "; Quiet mode setting. 0 is off, 1 is on (no screen output)",
      "Quiet=0",
      "",
      "[Shortcut1]",
      "",
      "TargetFile=Notepad.exe",
      "Arguments=",
      "WorkingDirectory=",
      "; ShowWindow: 0=Normal, 1=Minimized, 2=Maximized",
      "ShowWindow=0",
      "; The Varisign #DESKTOP# below points to the user's desktop folder.",
      "Shortcutfile=#DESKTOP#\\New Notepad Shortcut.lnk",
      "Description=Notepad",
      "Iconfile=",
      "IconIndex=0",
      "Hotkey_Shift=0",
      "HotKey_Ctrl=1",
      "Hotkey_Alt=1",
      "Hotkey_char=N",
      "ForceDir=0",
      "",
      "; See documentation for detailed description of above settings.",
  };
  std::string text;
  for (const char* line : kLines) {
    text += line;
    text += "\r\n";
  }
  text += std::string("; Linkwright is published by Quarrow - ") + kPublisherAddress + "\r\n";
  return text;
}

void WriteDemoJobFile() {
  const std::string path = ProgramFolder(Sys().files->ProgramPath()) + kDemoFileName;
  std::string failure = Sys().files->WriteWholeFile(path, DemoJobFileText());
  // The report names the file, so that whoever reads it knows where to look.
  if (!failure.empty()) throw EInOutError("Cannot write " + path + ": " + failure);
}

}  // namespace lw
