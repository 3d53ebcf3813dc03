#ifndef LW_PLATFORM_SYSTEM_PARTS_H_
#define LW_PLATFORM_SYSTEM_PARTS_H_

// Factories of the real platform parts. Each is defined by the file of its
// area in src/platform/win32 or src/platform/posix; SystemPlatform() calls
// each once and keeps the object for the process.

namespace lw {

class Clock;
class Com;
class Console;
class Environment;
class FileSystem;
class LinkSaver;
class Profile;
class RunText;
class AdapterFacts;
class DisplayFacts;
class FolderFacts;
class MachineFacts;
class PrinterFacts;
class RegistryFacts;
class WmiFacts;

Profile* NewSystemProfile();
FileSystem* NewSystemFileSystem();
Console* NewSystemConsole();
Clock* NewSystemClock();
Com* NewSystemCom();
LinkSaver* NewSystemLinkSaver();
Environment* NewSystemEnvironment();
RunText* NewSystemRunText();
MachineFacts* NewSystemMachineFacts();
PrinterFacts* NewSystemPrinterFacts();
RegistryFacts* NewSystemRegistryFacts();
AdapterFacts* NewSystemAdapterFacts();
DisplayFacts* NewSystemDisplayFacts();
FolderFacts* NewSystemFolderFacts();
WmiFacts* NewSystemWmiFacts();

}  // namespace lw

#endif  // LW_PLATFORM_SYSTEM_PARTS_H_
