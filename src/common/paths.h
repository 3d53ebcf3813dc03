#ifndef LW_COMMON_PATHS_H_
#define LW_COMMON_PATHS_H_

#include <string>

namespace lw {

// The folder part of a path: the text up to and including its last folder
// separator (see FolderPartSeparators), empty when it holds none.
std::string FolderPart(const std::string& path);

// The file name part: the text after the folder part.
std::string FileNamePart(const std::string& path);

// The folder of the running program's own file, with its trailing separator.
// Raises EOSError ("Cannot find the program's own folder") when the platform
// cannot name the program's file.
std::string ProgramFolder();

}  // namespace lw

#endif  // LW_COMMON_PATHS_H_
