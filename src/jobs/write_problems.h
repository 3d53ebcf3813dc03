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
// empty when nothing is there or what is there may be replaced. The entry
// itself is judged, never what it leads to: only a regular file of that very
// name and of one name alone is replaced (EntryRefusal). Such a file is
// replaced when it starts with a shell link's header, or, when it cannot be
// read as one, when its name ends in ".lnk" or ".url" (any letter case: the
// name says it is a shortcut, even one that cannot be read); anything else
// would be lost. The answers: "not a shortcut", "a folder, not a shortcut",
// "a file that cannot be read and is not named .lnk or .url", and
// EntryRefusal's.
std::string OverwriteRefusal(FileSystem& files, const std::string& link_file);

// Why the entry at `link_file` must be neither replaced nor deleted, whatever
// it holds: it is no regular file ("a symbolic link or junction, not a
// shortcut file", "a device, not a shortcut", "a FIFO, not a shortcut", "a
// socket, not a shortcut", "not a regular file"), the name reaches a file of
// another name ("another name of budget.lnkdata", an 8.3 short name), or the
// file has other names ("a hard link (the file has 2 names)"): replacing the
// entry would leave them the old bytes, and writing through it would change
// a file somewhere else. Empty for a regular file of its own name alone, a
// folder and nothing.
std::string EntryRefusal(FileSystem& files, const std::string& link_file);

// Why no file can be written or removed at `link_file`, whose last name is
// one that Windows keeps for a device whatever its extension (NUL, CON, PRN,
// AUX, COM1-COM9, LPT1-LPT9, CONIN$, CONOUT$, in any letter case, blanks
// before the extension ignored): "ShortcutFile=PATH names the device NUL,
// which Windows reserves: no file can have that name". Empty for any other
// name. A rule on the text alone, the same on both builds: the native
// build writes links for Windows too.
std::string ReservedNameProblem(const std::string& link_file);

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
