#include "jobs/write_problems.h"

#include <cstring>

#include "common/ascii_case.h"
#include "jobs/job_keys.h"
#include "lnk/link_properties.h"
#include "lnk/shell_link_read.h"
#include "lnk/shell_object.h"
#include "platform/file_system.h"
#include "platform/link_saver.h"
#include "platform/path_rules.h"

namespace lw {
namespace {

// The bytes a shell link's header takes: enough to tell one.
constexpr size_t kHeaderBytes = 0x4C;

bool NameSaysShortcut(const std::string& path) {
  if (path.size() < 4) return false;
  const std::string ext = AsciiUpper(path.substr(path.size() - 4));
  return ext == ".LNK" || ext == ".URL";
}

bool IsSeparator(char c) { return std::strchr(FolderPartSeparators(), c) != nullptr && c != '\0'; }

bool IsSlash(char c) { return c == '\\' || c == '/'; }

// The roots that are never made (as folder creation skips them): nothing or
// only slashes (the POSIX root), a drive ("C:"), a share ("\\server\share").
bool IsRoot(const std::string& level) {
  if (level.find_first_not_of("\\/") == std::string::npos) return true;
  if (level.size() == 2 && level[1] == ':') return true;
  if (level.size() >= 2 && IsSlash(level[0]) && IsSlash(level[1])) {
    const size_t server_end = level.find_first_of("\\/", 2);
    return server_end == std::string::npos ||
           level.find_first_of("\\/", server_end + 1) == std::string::npos;
  }
  return false;
}

}  // namespace

std::string OverwriteRefusal(FileSystem& files, const std::string& link_file) {
  if (files.FolderExists(link_file)) return "a folder, not a shortcut";
  if (NameSaysShortcut(link_file)) return std::string();
  const std::optional<std::string> head = files.ReadFileBytes(link_file, kHeaderBytes);
  // Nothing there (or nothing that can be read, which the write itself then
  // meets and reports).
  if (!head || lnk::HasShellLinkHeader(*head)) return std::string();
  return "not a shortcut";
}

std::string RefusedWriteReason(const std::string& link_file, const std::string& refusal) {
  return link_file + " is " + refusal + "; it was left untouched";
}

std::string WhyFolderIsMissing(FileSystem& files, const std::string& folder) {
  std::string path = folder;
  while (!path.empty() && IsSlash(path.back()) && !IsRoot(path)) path.pop_back();
  // Each level from the outermost in: the text before a separator, then the
  // whole path.
  for (size_t i = 0; i <= path.size(); ++i) {
    if (i < path.size() && !IsSeparator(path[i])) continue;
    std::string level = path.substr(0, i < path.size() && path[i] == ':' ? i + 1 : i);
    if (level.empty() || IsRoot(level) || files.FolderExists(level)) continue;
    if (files.FileExists(level)) return level + " is a file";
    return "the system refused to make " + level;
  }
  return std::string();
}

std::string ShellObjectRefusal(const LinkSaver& links, const LinkProperties& link) {
  const lnk::ShellObjectName shell = lnk::ParseShellObjectName(link.target);
  if (shell.kind != lnk::ShellObjectName::kClassId || links.CanLinkShellObject(shell.clsid)) return "";
  std::string known;
  const auto objects = lnk::KnownShellObjects();
  for (size_t i = 0; i < objects.size(); ++i) {
    if (i > 0) known += i + 1 == objects.size() ? " and " : ", ";
    known += objects[i].name;
  }
  return KeyText(JobKey::kTargetFile, link.target) + " names a shell object this build does not know: it links to " +
         known + " only";
}

}  // namespace lw
