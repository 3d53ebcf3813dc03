#ifndef LW_PLATFORM_PATH_RULES_H_
#define LW_PLATFORM_PATH_RULES_H_

namespace lw {

// The characters after which the folder part of a path ends, for the paths
// the tool itself opens or creates: "\" and ":" on Windows; on POSIX "/" too.
const char* FolderPartSeparators();

}  // namespace lw

#endif  // LW_PLATFORM_PATH_RULES_H_
