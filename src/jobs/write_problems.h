#ifndef LW_JOBS_WRITE_PROBLEMS_H_
#define LW_JOBS_WRITE_PROBLEMS_H_

// What stops a section's write, found by looking at the disk before the
// write rather than learnt from its failure: a file at the link's path that
// is not a shortcut (which a write would destroy), a folder there, and why a
// link's folder is missing. A run and check mode ask the same questions, the
// run of the real file system and the check of its foreseen state, so both
// say the same.

#include <string>

namespace lw {

class FileSystem;
class LinkSaver;
struct LinkProperties;

// Why the file (or folder) at `link_file` must not be replaced by a link;
// empty when nothing is there or what is there may be replaced. A file is
// replaced when its name ends in ".lnk" or ".url" (any letter case: the name
// says it is a shortcut, even one that cannot be read) or when it starts
// with a shell link's header; anything else would be lost. The answers:
// "not a shortcut", "a folder, not a shortcut".
std::string OverwriteRefusal(FileSystem& files, const std::string& link_file);

// The reason line of a refused write: "PATH is not a shortcut; it was left
// untouched".
std::string RefusedWriteReason(const std::string& link_file, const std::string& refusal);

// Why the folder `folder` (a link's folder part, trailing separator allowed)
// is not there after an attempt to make it: the first level of it that is a
// file ("PATH is a file"), a drive or share that does not exist, or the level
// the system would not make ("the system refused to make PATH"). Empty when
// the folder exists.
std::string WhyFolderIsMissing(FileSystem& files, const std::string& folder);

// Why `links` cannot write a link to the shell object that `link`'s target
// names ("::{CLSID}"): "TargetFile=::{...} names a shell object this build
// does not know: ...", on the native build for a class outside its table
// (lnk/shell_object.h). Empty for any other target, and on Windows, where
// the shell decides when the link is saved.
std::string ShellObjectRefusal(const LinkSaver& links, const LinkProperties& link);

}  // namespace lw

#endif  // LW_JOBS_WRITE_PROBLEMS_H_
