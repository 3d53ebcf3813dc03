#include "platform/path_rules.h"

namespace lw {

const char* FolderPartSeparators() { return "\\:/"; }

bool PathsIgnoreCase() { return false; }

}  // namespace lw
