#include "jobs/run_context.h"

#include "jobs/conditions.h"

namespace lw {

RunContext RunContextOf(const Platform& platform) {
  return RunContext{platform, std::make_shared<UserGroupList>(*platform.groups)};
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
