#ifndef LW_PLATFORM_PLATFORM_H_
#define LW_PLATFORM_PLATFORM_H_

// The one injection point for everything the operating system provides.
// The program runs on SystemPlatform(); tests install fakes with
// ScopedPlatform. Exactly one of src/platform/win32 and src/platform/posix is
// built, and it defines SystemPlatform().

namespace lw {

class Clock;
class Com;
class Console;
class Environment;
class FileSystem;
class LinkSaver;
class Profile;
class RunText;
// What the token providers ask of the system, one interface per provider.
class AdapterFacts;
class DisplayFacts;
class FolderFacts;
class MachineFacts;
class PrinterFacts;
class RegistryFacts;
class WmiFacts;

struct Platform {
  Profile* profile = nullptr;
  FileSystem* files = nullptr;
  Console* console = nullptr;
  Clock* clock = nullptr;
  Com* com = nullptr;
  LinkSaver* links = nullptr;
  Environment* environment = nullptr;
  RunText* text = nullptr;  // the run's 8-bit text and its conversions
  // What the token providers ask of the system, one narrow interface each.
  MachineFacts* machine = nullptr;    // drives, clipboard, names, host address, keyboard
  PrinterFacts* printers = nullptr;   // the printer enumerations
  RegistryFacts* registry = nullptr;  // machine registry text values
  AdapterFacts* adapters = nullptr;   // network adapter addresses
  DisplayFacts* display = nullptr;    // the current display mode
  FolderFacts* folders = nullptr;     // special folders
  WmiFacts* wmi = nullptr;            // WMI properties
};

// The real platform of this build, made on first use and kept for the process.
Platform& SystemPlatform();

// The platform in force: SystemPlatform() unless a test installed another.
Platform& Sys();

// Installs `platform` for the lifetime of the object (tests).
class ScopedPlatform {
 public:
  explicit ScopedPlatform(Platform& platform);
  ~ScopedPlatform();
  ScopedPlatform(const ScopedPlatform&) = delete;
  ScopedPlatform& operator=(const ScopedPlatform&) = delete;

 private:
  Platform* previous_;
};

}  // namespace lw

#endif  // LW_PLATFORM_PLATFORM_H_
