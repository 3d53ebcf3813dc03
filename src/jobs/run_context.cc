#include "jobs/run_context.h"

#include "jobs/conditions.h"
#include "platform/platform.h"

namespace lw {

RunContext RunContextOf(Platform& p) {
  return RunContext{*p.profile, *p.files,    *p.console, *p.links,         *p.clock,
                    *p.com,     p.text_form, *p.text,    TokenServicesOf(p),
                    std::make_shared<UserGroupList>(*p.groups)};
}

RunContext WithFiles(const RunContext& run, FileSystem& files) {
  return RunContext{run.profile, files,          run.console, run.links, run.clock,
                    run.com,     run.text_form, run.text,    run.tokens, run.groups};
}

RunContext WithConsole(const RunContext& run, Console& console) {
  return RunContext{run.profile, run.files,     console,  run.links, run.clock,
                    run.com,     run.text_form, run.text, run.tokens, run.groups};
}

}  // namespace lw
