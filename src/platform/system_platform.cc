#include "platform/platform.h"
#include "platform/system_parts.h"

namespace lw {

Platform& SystemPlatform() {
  // Made once and never destroyed: the parts may be used until the very end
  // of the process (the crash report, the unit's shutdown).
  static Platform* platform = [] {
    auto* p = new Platform;
    p->profile = NewSystemProfile();
    p->files = NewSystemFileSystem();
    p->console = NewSystemConsole();
    p->clock = NewSystemClock();
    p->com = NewSystemCom();
    p->links = NewSystemLinkSaver();
    p->environment = NewSystemEnvironment();
    p->text = NewSystemRunText();
    p->machine = NewSystemMachineFacts();
    p->printers = NewSystemPrinterFacts();
    p->registry = NewSystemRegistryFacts();
    p->adapters = NewSystemAdapterFacts();
    p->display = NewSystemDisplayFacts();
    p->folders = NewSystemFolderFacts();
    p->wmi = NewSystemWmiFacts();
    return p;
  }();
  return *platform;
}

}  // namespace lw
