#include "common/paths.h"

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

std::string ProgramFolder() { return FolderPart(Sys().files->ProgramPath()); }

}  // namespace lw
