#ifndef LW_PLATFORM_PATH_RULES_H_
#define LW_PLATFORM_PATH_RULES_H_

#include <string>

namespace lw {

// The characters after which the folder part of a path ends, for the paths
// the tool itself opens or creates: "\" and ":" on Windows; on POSIX "/" too.
const char* FolderPartSeparators();

// True when the file system takes two names that differ only in the letter
// case of a to z for the same file (Windows), false when they name two
// (POSIX).
bool PathsIgnoreCase();

// The folder part of a path: the text up to and including its last folder
// separator (see FolderPartSeparators), empty when it holds none.
std::string FolderPart(const std::string& path);

// The file name part: the text after the folder part.
std::string FileNamePart(const std::string& path);

// The folder of the running program's own file (`program_path`, as
// FileSystem::ProgramPath gives it), with its trailing separator. Raises
// EOSError ("Cannot find the program's own folder") when the path is empty:
// the platform could not name the program's file.
std::string ProgramFolder(const std::string& program_path);

// The POSIX form of a path the tool opens or creates (a link file, the run
// log), as FileSystem::SystemPathForm gives it on POSIX. Job files are
// written for Windows, so their paths use "\" and may be Windows-1252 text:
//   - every "\" becomes "/", except in a path that begins with two of them
//     (\\server\share\..., \\?\...): such a path names a Windows network
//     location, and turned into "//server/share" it would quietly name a
//     folder of this machine instead;
//   - text that is not valid UTF-8 is read as Windows-1252 and written as
//     UTF-8 (the decision of DecodeRecordText, so a file's name and the
//     link's own texts read the job's bytes alike); valid UTF-8 stays.
// Pure and compiled on both builds, so that the rule is tested everywhere.
// Applying it twice changes nothing more.
std::string PosixPathForm(const std::string& path);

}  // namespace lw

#endif  // LW_PLATFORM_PATH_RULES_H_
