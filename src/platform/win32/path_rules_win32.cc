#include "platform/path_rules.h"

namespace lw {

// "/" too: the file functions take it as a separator, so "fw/sub/x.lnk"
// names the folder fw\sub.
const char* FolderPartSeparators() { return "\\:/"; }

bool PathsIgnoreCase() { return true; }

std::string OwnFilesFolder(const std::string& program_path, const std::string& /*current_folder*/) {
  return ProgramFolder(program_path);
}

}  // namespace lw
