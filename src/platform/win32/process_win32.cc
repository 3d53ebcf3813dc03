#include <windows.h>

#include "platform/process.h"

namespace lw {

std::vector<std::string> ProcessArguments(int /*argc*/, char** /*argv*/) {
  // The C runtime's argv follows other quoting rules (backslashes before a
  // quote, doubled quotes); the tool splits the raw command line itself.
  const char* line = GetCommandLineA();
  std::vector<std::string> words = SplitCommandLine(line ? line : "");
  if (!words.empty()) words.erase(words.begin());  // the program's own name
  return words;
}

uintptr_t ProgramImageBase() { return reinterpret_cast<uintptr_t>(GetModuleHandleA(nullptr)); }

ProgramNames MessageProgramNames(const std::string& /*invoked*/,
                                 const std::string& program_path) {
  return WindowsProgramNames(program_path);
}

CommandLineConventions ThisBuildCommandLine() { return CommandLineConventions::kWindows; }

}  // namespace lw
