#ifndef LW_PLATFORM_PLATFORM_H_
#define LW_PLATFORM_PLATFORM_H_

// Everything the operating system provides, as one set of parts per text
// form of a run (platform/run_text.h). The main routine is handed the
// system's Platforms, makes the run's context from the platform of the run's
// text form, and hands that down; a test hands it fakes instead. Exactly one
// of src/platform/win32 and src/platform/posix is built, and it provides the
// parts SystemPlatform() is made of.

#include "platform/run_text.h"

namespace lw {

class Clock;
class Com;
class Console;
class Environment;
class FileSystem;
class LinkSaver;
class Profile;
// What the token providers ask of the system, one interface per provider.
class AdapterFacts;
class DisplayFacts;
class FolderFacts;
class GroupFacts;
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
  // The user's groups, for the membership conditions.
  GroupFacts* groups = nullptr;
  // The form in which the parts above take and answer text.
  TextForm text_form = TextForm::kSystemCodePage;
};

// One system's platform in each text form: the same system, its parts that
// take or answer text speaking the form asked for.
class Platforms {
 public:
  virtual ~Platforms() = default;
  virtual Platform& InTextForm(TextForm form) = 0;
};

// The real platform of this build in `form`, made on first use and kept for
// the process.
Platform& SystemPlatform(TextForm form = TextForm::kSystemCodePage);

// The real platforms of this build (SystemPlatform in each form).
Platforms& SystemPlatforms();

// The platform in force: SystemPlatform() unless a test installed another.
// Nothing above src/platform calls it: the main routine is handed Platforms
// and hands the run's context down, and everything else is given the parts
// it uses.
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
