#include <dlfcn.h>

#include "platform/process.h"

namespace lw {

std::vector<std::string> ProcessArguments(int argc, char** argv) {
  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i) {
    if (argv[i] != nullptr && argv[i][0] != '\0') args.emplace_back(argv[i]);
  }
  return args;
}

uintptr_t ProgramImageBase() {
  // This function is linked into the program itself, so the object that
  // holds it is the program's image (position-independent or not).
  Dl_info info{};
  if (dladdr(reinterpret_cast<void*>(&ProgramImageBase), &info) == 0) return 0;
  return reinterpret_cast<uintptr_t>(info.dli_fbase);
}

ProgramNames MessageProgramNames(const std::string& invoked, const std::string& program_path) {
  return PosixProgramNames(invoked, program_path);
}

CommandLineConventions ThisBuildCommandLine() { return CommandLineConventions::kPosix; }

}  // namespace lw
