#ifndef LW_PLATFORM_FOLDER_FACTS_H_
#define LW_PLATFORM_FOLDER_FACTS_H_

// The special folders, for the folder provider: the shell's folders by CSIDL
// and the Windows, system and temporary folders. The two program files
// folders come from the registry (registry_facts.h). Paths are 8-bit in the
// system's ANSI code page (POSIX: the locale's bytes), cut at the first zero
// character, read afresh on every call; trimming is the provider's rule. A
// call never throws; a fake may throw to stand for an error raised inside it.

#include <string>

namespace lw {

class FolderFacts {
 public:
  virtual ~FolderFacts() = default;

  // The file-system path of the shell folder `csidl` (SHGetSpecialFolderLocation
  // without the create flag, then SHGetPathFromIDListA into 260 characters, the
  // item ID list freed through the shell's allocator); empty when the folder
  // cannot be named or has no file-system path. POSIX: the XDG counterpart,
  // empty where there is none.
  virtual std::string ShellFolderPath(int csidl) = 0;

  // GetWindowsDirectoryA / GetSystemDirectoryA / GetTempPathA, each asked for
  // the length first; empty when it is 0. As the system gives them (the
  // temporary folder keeps its trailing backslash). POSIX: the Windows and
  // system folders are empty; the temporary folder is TMPDIR (when set and
  // not empty) or /tmp, without a trailing "/".
  virtual std::string WindowsFolder() = 0;
  virtual std::string SystemFolder() = 0;
  virtual std::string TempFolder() = 0;
};

}  // namespace lw

#endif  // LW_PLATFORM_FOLDER_FACTS_H_
