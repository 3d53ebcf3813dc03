#include "platform/path_rules.h"

namespace lw {

const char* FolderPartSeparators() { return "\\:/"; }

}  // namespace lw
