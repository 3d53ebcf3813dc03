#include "driver/program.h"

#include <cxxabi.h>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <new>
#include <typeinfo>

#include "common/errors.h"
#include "driver/cmdline.h"
#include "driver/run_modes.h"
#include "driver/screens.h"
#include "platform/console.h"
#include "platform/file_system.h"
#include "platform/platform.h"
#include "platform/process.h"

namespace lw {
namespace {

// Writes the crash report; a console that cannot take it is given up silently.
void ReportEscapedError(const std::string& class_name, const std::string& message,
                        uintptr_t address, const std::string& invoked) {
  try {
    const std::string program = MessageProgramNames(invoked, Sys().files->ProgramPath()).module;
    for (const std::string& line :
         CrashReportLines(class_name, message, address, ProgramImageBase(), program)) {
      if (!Sys().console->WriteLine(line)) return;
    }
  } catch (...) {
  }
}

}  // namespace

std::string ErrorClassName(const std::exception& e) {
  if (const auto* own = dynamic_cast<const LwError*>(&e)) return own->ClassName();
  if (dynamic_cast<const std::bad_alloc*>(&e) != nullptr) return "EOutOfMemory";
  const char* mangled = typeid(e).name();
  int status = 0;
  char* plain = abi::__cxa_demangle(mangled, nullptr, nullptr, &status);
  std::string name = status == 0 && plain != nullptr ? plain : mangled;
  std::free(plain);
  return name;
}

std::vector<std::string> CrashReportLines(const std::string& class_name, const std::string& message,
                                          uintptr_t address, uintptr_t image_base,
                                          const std::string& program_file) {
  uint32_t offset = 0;
  if (address != 0 && address >= image_base) offset = static_cast<uint32_t>(address - image_base);
  char hex[16];
  std::snprintf(hex, sizeof hex, "%08X", static_cast<unsigned>(offset));
  std::string text = message;
  if (!text.empty() && text.back() != '.') text += '.';
  return {"Exception " + class_name + " in module " + program_file + " at " + hex + ".", text};
}

int RunShortcutProgram(const std::vector<std::string>& params, const std::string& invoked) {
  try {
    const std::string program_path = Sys().files->ProgramPath();
    const CommandLine command_line = ParseCommandLine(params, program_path);
    const ModeChoice choice = ClassifyCommandLine(command_line, *Sys().files);
    const ProgramNames names = MessageProgramNames(invoked, program_path);
    // Quiet plays no part in the banner of a mode that shows it first.
    if (choice.mode->banner_first) ShowBanner();
    return choice.mode->run({command_line, choice.parameter, names});
  } catch (const LwError& e) {
    ReportEscapedError(e.ClassName(), e.what(), e.Address(), invoked);
  } catch (const std::exception& e) {
    ReportEscapedError(ErrorClassName(e), e.what(), 0, invoked);
  } catch (...) {
    ReportEscapedError("Exception", "Unknown error", 0, invoked);
  }
  return kExitEscapedError;
}

}  // namespace lw
