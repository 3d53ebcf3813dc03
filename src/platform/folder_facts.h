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

  // The file-system path of the shell folder `csidl` (a CSIDL value), at
  // most 259 characters; a missing folder is not created. Empty when the
  // folder cannot be named or has no file-system path. POSIX: the XDG
  // counterpart, empty where there is none.
  virtual std::string ShellFolderPath(int csidl) = 0;

  // The Windows folder, the system folder and the temporary folder as the
  // system gives them (the temporary folder keeps its trailing backslash);
  // empty when the system reports none. POSIX: the Windows and system
  // folders are empty; the temporary folder is TMPDIR (when set and not
  // empty) or /tmp, without a trailing "/".
  virtual std::string WindowsFolder() = 0;
  virtual std::string SystemFolder() = 0;
  virtual std::string TempFolder() = 0;
};

}  // namespace lw

#endif  // LW_PLATFORM_FOLDER_FACTS_H_
