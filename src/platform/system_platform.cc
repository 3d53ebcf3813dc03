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
    p->facts = NewSystemFacts();
    return p;
  }();
  return *platform;
}

}  // namespace lw
