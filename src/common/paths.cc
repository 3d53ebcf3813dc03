#include "common/paths.h"

#include "common/errors.h"
#include "platform/file_system.h"
#include "platform/path_rules.h"
#include "platform/platform.h"

namespace lw {

std::string FolderPart(const std::string& path) {
  size_t k = path.find_last_of(FolderPartSeparators());
  return k == std::string::npos ? std::string() : path.substr(0, k + 1);
}

std::string FileNamePart(const std::string& path) {
  size_t k = path.find_last_of(FolderPartSeparators());
  return k == std::string::npos ? path : path.substr(k + 1);
}

std::string ProgramFolder() {
  const std::string program = Sys().files->ProgramPath();
  // Without its own path the program has no folder to put its files in; the
  // current folder would be a guess, so the run says so instead.
  if (program.empty()) throw EOSError("Cannot find the program's own folder");
  return FolderPart(program);
}

}  // namespace lw
