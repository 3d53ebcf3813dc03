#ifndef LW_PLATFORM_WIN32_FILE_TRUST_WIN32_H_
#define LW_PLATFORM_WIN32_FILE_TRUST_WIN32_H_

// What the Windows build asks of an entry before it replaces, deletes or
// trusts it: what the entry is, itself and not what it leads to; whether
// the process has an administrator's rights; and whether accounts that are
// not administrators could put another file in a path's place.

#include <windows.h>

#include <string>

#include "platform/file_system.h"
#include "platform/run_text.h"

namespace lw {

// The entry at `path`. A reparse point (symbolic link, junction, mount
// point...) is kLink. Wine 8 shows a symbolic link as the file it leads to,
// with no reparse attribute: a name whose file's final path is not the
// name's own folder and name is kLink too. A name that reaches a file
// listed under another name (an 8.3 short name) is reported with that
// file's long name. A pipe (a FIFO under Wine) is kFifo, a console or
// device kDevice.
// The long name is in text of `form`.
FileSystem::EntryFacts EntryFactsAt(TextForm form, const std::wstring& path);

// True when `h` is an open disk file that is not a reparse point.
bool IsPlainDiskFile(HANDLE h);

// True for SYSTEM, and for an administrator whose token is elevated (or
// who runs with the administrators' group enabled, as with UAC off).
// Under Wine 8 the token is always elevated: every run is privileged.
bool ProcessIsPrivileged();

// Why accounts other than SYSTEM, the Administrators, TrustedInstaller and
// the run's own account could add, remove or rename files in the folder of
// `path` (its owner, or an entry of its access list that lets another
// account write: Everyone, Users, Authenticated Users...): "the folder F
// can be written by Everyone". Empty when none could, or when the folder's
// security cannot be read (nothing is there yet). A folder that does not
// exist yet is judged by the one that would hold it.
std::wstring FolderOpenToOthersAt(const std::wstring& path);

}  // namespace lw

#endif  // LW_PLATFORM_WIN32_FILE_TRUST_WIN32_H_
