#ifndef LW_PLATFORM_POSIX_FOLDER_TRUST_H_
#define LW_PLATFORM_POSIX_FOLDER_TRUST_H_

#include <sys/types.h>

#include <string>

namespace lw {

// Why an account other than root and `self` could add, remove or rename
// the entry `full_path` (an absolute, normalised POSIX path) or one of the
// folders above it, so that the file there might be theirs: "the folder F
// belongs to user N", "the folder F can be written by every user", "... by
// group N". Empty when none could. A folder writable by others counts as
// closed when it is sticky and the entry below it belongs to root or
// `self` (only an entry's owner may then remove or rename it). A folder
// that does not exist yet is judged by the folder that would hold it.
std::string PosixFolderOpenToOthers(const std::string& full_path, uid_t self);

}  // namespace lw

#endif  // LW_PLATFORM_POSIX_FOLDER_TRUST_H_
