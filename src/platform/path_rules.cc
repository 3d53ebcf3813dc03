#include "platform/path_rules.h"

#include "common/errors.h"
#include "common/text_codec.h"

namespace lw {

std::string FolderPart(const std::string& path) {
  size_t k = path.find_last_of(FolderPartSeparators());
  return k == std::string::npos ? std::string() : path.substr(0, k + 1);
}

std::string FileNamePart(const std::string& path) {
  size_t k = path.find_last_of(FolderPartSeparators());
  return k == std::string::npos ? path : path.substr(k + 1);
}

std::string ProgramFolder(const std::string& program_path) {
  // Without its own path the program has no folder to put its files in; the
  // current folder would be a guess, so the run says so instead.
  if (program_path.empty()) throw EOSError("Cannot find the program's own folder");
  return FolderPart(program_path);
}

std::string PosixPathForm(const std::string& path) {
  std::string p = IsValidUtf8(path) ? path : Utf16ToUtf8(Cp1252ToUtf16(path));
  if (p.compare(0, 2, "\\\\") == 0) return p;
  for (char& c : p) {
    if (c == '\\') c = '/';
  }
  return p;
}

}  // namespace lw
