#include "platform/path_rules.h"

namespace lw {

const char* FolderPartSeparators() { return "\\:/"; }

bool PathsIgnoreCase() { return false; }

std::string OwnFilesFolder(const std::string& program_path, const std::string& current_folder) {
  return PosixOwnFilesFolder(program_path, current_folder);
}

}  // namespace lw
