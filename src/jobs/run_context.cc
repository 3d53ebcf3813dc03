#include "jobs/run_context.h"

#include "jobs/conditions.h"
#include "jobs/link_safety.h"

namespace lw {

RunContext RunContextOf(const Platform& platform) {
  return RunContext{platform, std::make_shared<UserGroupList>(*platform.groups),
                    std::make_shared<SafetyFacts>(*platform.folders, *platform.folder_access)};
}

RunContext WithFiles(const RunContext& run, FileSystem& files) {
  RunContext changed = run;
  changed.files = &files;
  return changed;
}

RunContext WithConsole(const RunContext& run, Console& console) {
  RunContext changed = run;
  changed.console = &console;
  return changed;
}

}  // namespace lw
