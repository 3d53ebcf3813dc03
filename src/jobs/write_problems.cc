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

// EntryRefusal's answer for an entry of `facts`.
std::string RefusalOf(const FileSystem::EntryFacts& facts) {
  using Kind = FileSystem::EntryFacts::Kind;
  switch (facts.kind) {
    case Kind::kNothing:
    case Kind::kFolder:
      return std::string();
    case Kind::kLink:
      return "a symbolic link or junction, not a shortcut file";
    case Kind::kDevice:
      return "a device, not a shortcut";
    case Kind::kFifo:
      return "a FIFO, not a shortcut";
    case Kind::kSocket:
      return "a socket, not a shortcut";
    case Kind::kOther:
      return "not a regular file";
    case Kind::kFile:
      break;
  }
  if (!facts.long_name.empty()) return "another name of " + facts.long_name;
  if (facts.names > 1) return "a hard link (the file has " + std::to_string(facts.names) + " names)";
  return std::string();
}

}  // namespace

std::string EntryRefusal(FileSystem& files, const std::string& link_file) {
  return RefusalOf(files.EntryAt(link_file));
}

std::string OverwriteRefusal(FileSystem& files, const std::string& link_file) {
  if (files.FolderExists(link_file)) return "a folder, not a shortcut";
  const FileSystem::EntryFacts facts = files.EntryAt(link_file);
  if (facts.kind == FileSystem::EntryFacts::Kind::kNothing) return std::string();
  std::string refusal = RefusalOf(facts);
  if (!refusal.empty()) return refusal;
  if (NameSaysShortcut(link_file)) return std::string();
  const std::optional<std::string> head = files.ReadFileBytes(link_file, kHeaderBytes);
  if (!head) return "a file that cannot be read and is not named .lnk or .url";
  if (lnk::HasShellLinkHeader(*head)) return std::string();
  return "not a shortcut";
}

std::string ReservedNameProblem(const std::string& link_file) {
  const size_t slash = link_file.find_last_of("\\/");
  const std::string name = slash == std::string::npos ? link_file : link_file.substr(slash + 1);
  std::string base = name.substr(0, name.find('.'));
  while (!base.empty() && base.back() == ' ') base.pop_back();
  const std::string upper = AsciiUpper(base);
  bool reserved = upper == "CON" || upper == "PRN" || upper == "AUX" || upper == "NUL" || upper == "CONIN$" ||
                  upper == "CONOUT$";
  if (upper.size() == 4 && (upper.compare(0, 3, "COM") == 0 || upper.compare(0, 3, "LPT") == 0) &&
      upper[3] >= '1' && upper[3] <= '9') {
    reserved = true;
  }
  if (!reserved) return std::string();
  return KeyText(JobKey::kShortcutFile, link_file) + " names the device " + upper +
         ", which Windows reserves: no file can have that name";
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
