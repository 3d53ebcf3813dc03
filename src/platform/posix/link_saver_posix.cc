// The POSIX link saver: there is no shell link object here, so the link (or
// internet shortcut) is encoded by our own writer (src/lnk) and written whole
// through a temporary file in the target folder, renamed over the target.
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>

#include "common/text_codec.h"
#include "lnk/internet_shortcut.h"
#include "lnk/shell_link_encoder.h"
#include "lnk/shell_object.h"
#include "platform/link_saver.h"
#include "platform/posix/posix_path.h"
#include "platform/posix/write_all.h"
#include "platform/system_parts.h"

namespace lw {
namespace {

// The HRESULTs the Windows shell answers for the same failures.
constexpr int32_t Hr(uint32_t v) { return static_cast<int32_t>(v); }
constexpr int32_t kFileNotFound = Hr(0x80070002);     // also: no such drive
constexpr int32_t kPathNotFound = Hr(0x80070003);     // a folder of the path is missing
constexpr int32_t kAccessDenied = Hr(0x80070005);
constexpr int32_t kWriteProtect = Hr(0x80070013);
constexpr int32_t kDiskFull = Hr(0x80070070);
constexpr int32_t kFilenameTooLong = Hr(0x800700CE);  // ERROR_FILENAME_EXCED_RANGE
constexpr int32_t kInvalidName = Hr(0x8007007B);      // ERROR_INVALID_NAME
constexpr int32_t kFail = Hr(0x80004005);
constexpr int32_t kBadNetPath = Hr(0x80070035);  // ERROR_BAD_NETPATH
constexpr int32_t kInvalidArgument = Hr(0x80070057);  // E_INVALIDARG
// The shell converts the path into MAX_PATH (260) UTF-16 units, its NUL included.
constexpr size_t kMaxPathUnits = 259;

std::string FolderOf(const std::string& posix_path) {
  size_t k = posix_path.find_last_of('/');
  if (k == std::string::npos) return ".";
  if (k == 0) return "/";
  return posix_path.substr(0, k);
}

bool IsFolder(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// A path written "Q:\..." names a drive on Windows; when no folder of that
// name exists here the shell's answer is "file not found", as for a missing drive.
bool NamesMissingDrive(const std::string& link_path) {
  if (link_path.size() < 2 || link_path[1] != ':') return false;
  char c = link_path[0];
  if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'))) return false;
  return !IsFolder(link_path.substr(0, 2));
}

// True when the path holds a character that no Windows file name may hold.
// Linux would take them, but the file would be one that Windows cannot open
// or even list, so the save fails as the shell's does. ":" is left alone: it
// marks the drive, and Wine saves a name holding one.
bool HoldsInvalidNameCharacter(const std::string& link_path) {
  std::string_view rest = link_path;
  if (rest.substr(0, 4) == "\\\\?\\") rest.remove_prefix(4);  // \\?\ long-path prefix
  for (char c : rest) {
    const unsigned char u = static_cast<unsigned char>(c);
    if (u < 0x20 || c == '<' || c == '>' || c == '"' || c == '|' || c == '?' || c == '*') return true;
  }
  return false;
}

int32_t ErrnoResult(int err, const std::string& link_path) {
  switch (err) {
    case ENOENT:
    case ENOTDIR:
      return NamesMissingDrive(link_path) ? kFileNotFound : kPathNotFound;
    case EACCES:
    case EPERM:
    case EISDIR:
    case ETXTBSY:
      return kAccessDenied;
    case EROFS:
      return kWriteProtect;
    case ENOSPC:
    case EDQUOT:
      return kDiskFull;
    case ENAMETOOLONG:
      // What the shell answers under Wine for a name longer than the file
      // system allows.
      return kFileNotFound;
    default:
      return kFail;
  }
}

// The shell does not write over a folder or a read-only file, and nothing
// but a regular file is replaced here (a link's entry, a device, a FIFO):
// the answer when the entry at `path` (not followed) is one of those; 0 when
// it may be replaced or is not there. `st` gets the entry's state.
int32_t RefusalToReplace(const std::string& path, struct stat& st) {
  if (lstat(path.c_str(), &st) != 0) return 0;
  if (!S_ISREG(st.st_mode)) return kAccessDenied;
  // Windows does not write over a read-only file, not even for an
  // administrator: the write bits stand for it, and root too is refused a
  // file that has none.
  if ((st.st_mode & 0222) == 0) return kAccessDenied;
  if (access(path.c_str(), W_OK) != 0 && errno == EACCES) return kAccessDenied;
  return 0;
}

// The process id in `name` when it is the name of a temporary file a saver
// writes through (".lw<pid>-<count>.tmp"); 0 otherwise.
pid_t TempFileProcess(std::string_view name) {
  constexpr std::string_view kStart = ".lw", kEnd = ".tmp";
  if (name.size() <= kStart.size() + kEnd.size() || name.substr(0, kStart.size()) != kStart ||
      name.substr(name.size() - kEnd.size()) != kEnd) {
    return 0;
  }
  const std::string_view middle = name.substr(kStart.size(), name.size() - kStart.size() - kEnd.size());
  const size_t dash = middle.find('-');
  if (dash == 0 || dash == std::string_view::npos || dash + 1 == middle.size() || dash > 9) return 0;
  for (size_t i = 0; i < middle.size(); ++i) {
    if (i != dash && (middle[i] < '0' || middle[i] > '9')) return 0;
  }
  pid_t pid = 0;
  for (size_t i = 0; i < dash; ++i) pid = pid * 10 + (middle[i] - '0');
  return pid;
}

// Removes from `folder` the temporary files that runs killed while writing
// left behind: named as a saver names them, regular files of this user,
// last changed before this run began (`started`), of a process that is
// gone. A file of a process that still runs, or one written since
// this run began, is never touched, nor anything not named so.
void RemoveDeadTempFiles(const std::string& folder, const timespec& started) {
  DIR* d = opendir(folder.c_str());
  if (d == nullptr) return;
  const int fd = dirfd(d);
  while (struct dirent* e = readdir(d)) {
    const pid_t pid = TempFileProcess(e->d_name);
    if (pid <= 0 || pid == getpid()) continue;
    struct stat st;
    if (fstatat(fd, e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode) ||
        st.st_uid != geteuid() || st.st_mtim.tv_sec > started.tv_sec ||
        (st.st_mtim.tv_sec == started.tv_sec && st.st_mtim.tv_nsec >= started.tv_nsec)) {
      continue;
    }
    if (kill(pid, 0) != 0 && errno == ESRCH) unlinkat(fd, e->d_name, 0);
  }
  closedir(d);
}

int32_t RefusalToReplace(const std::string& path) {
  struct stat st;
  return RefusalToReplace(path, st);
}

// Gives the new file at `fd` the owner and mode of the link it replaces
// (`old`), so that a replaced link stays as its owner and its folder's
// policy had it. The owner only where this process may give it (root, or
// the same owner already); the mode always. Failing to keep them is no
// reason to keep the old link: the new one is still written.
void KeepOwnerAndMode(int fd, const struct stat& old) {
  struct stat now;
  if (fstat(fd, &now) != 0) return;
  if ((now.st_uid != old.st_uid || now.st_gid != old.st_gid) && geteuid() == 0) {
    (void)!fchown(fd, old.st_uid, old.st_gid);
  }
  if ((now.st_mode & 07777) != (old.st_mode & 07777)) (void)!fchmod(fd, old.st_mode & 07777);
}

// The names of the temporary files a saver writes through: short and fixed
// in form, so that they fit wherever the target's name fits, and made of the
// process id and a count, so that two runs writing into one folder do not
// meet (O_EXCL makes a name ours alone; a name taken is skipped). A run
// killed while writing leaves its temporary file; the first time a later
// run writes into that folder, it removes those (RemoveDeadTempFiles).
class TempNames {
 public:
  TempNames() : prefix_("/.lw" + std::to_string(getpid()) + "-") { clock_gettime(CLOCK_REALTIME, &started_); }

  // The next name in `folder`.
  std::string Next(const std::string& folder) {
    if (swept_.insert(folder).second) RemoveDeadTempFiles(folder, started_);
    std::string name;
    name.reserve(folder.size() + prefix_.size() + 16);
    name += folder;
    name += prefix_;
    name += std::to_string(count_++);
    name += ".tmp";
    return name;
  }

 private:
  const std::string prefix_;  // "/.lw<pid>-"
  timespec started_{};
  std::unordered_set<std::string> swept_;  // the folders whose dead files are gone
  unsigned count_ = 0;
};

// Writes `bytes` at `path` (a Windows or POSIX form) whole or not at all,
// through a temporary file in the target folder renamed over the target;
// the shell's HRESULT for each failure.
int32_t WriteWhole(const std::string& bytes, const std::string& link_path, TempNames& names) {
  // A text never has more UTF-16 units than bytes: only a longer one is decoded.
  if (link_path.size() > kMaxPathUnits && DecodeRecordText(link_path).size() > kMaxPathUnits) {
    return kFilenameTooLong;
  }
  if (link_path.empty()) return kPathNotFound;
  if (IsNetworkPath(link_path)) return kBadNetPath;
  if (HoldsInvalidNameCharacter(link_path)) return kInvalidName;
  const std::string path = ToPosixPath(link_path);
  if (path.back() == '/') return kPathNotFound;  // names a folder, not a file

  // A new link, the common case of a bulk job, is moved into place without
  // replacing anything: one look for the name in its folder, as a plain
  // rename makes. Only when something is there already is it examined, and
  // replaced where the shell would replace it. Wherever a failure is
  // answered, the examination is made first, so that the answer is the
  // same as if the target had been examined before anything was written.
  const std::string folder = FolderOf(path);
  std::string temp;
  int fd = -1;
  for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
    temp = names.Next(folder);
    fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0 && errno != EEXIST) {
      const int err = errno;
      const int32_t refused = RefusalToReplace(path);
      return refused != 0 ? refused : ErrnoResult(err, link_path);
    }
  }
  if (fd < 0) return kFail;

  // The file stays open until it is in place, so that the owner and mode of
  // a link it replaces are given to this file, never to whatever the name
  // might meanwhile lead to.
  int err = 0;
  if (!WriteAll(fd, bytes)) err = errno;
  if (err == 0) {
    if (renameat2(AT_FDCWD, temp.c_str(), AT_FDCWD, path.c_str(), RENAME_NOREPLACE) == 0) {
      return close(fd) == 0 ? 0 : ErrnoResult(errno, link_path);
    }
    err = errno;
    // EEXIST: something is there. EINVAL, ENOSYS: a file system that cannot
    // rename without replacing (NFS, some FUSE ones); the name is examined
    // as for a replacement.
    if (err == EEXIST || err == EINVAL || err == ENOSYS) {
      struct stat old{};
      const int32_t refused = RefusalToReplace(path, old);
      if (refused != 0) {
        close(fd);
        unlink(temp.c_str());
        return refused;
      }
      if (S_ISREG(old.st_mode)) KeepOwnerAndMode(fd, old);
      // rename replaces the entry: what another name of the old file (a
      // hard link) holds keeps its old bytes.
      if (rename(temp.c_str(), path.c_str()) == 0) {
        return close(fd) == 0 ? 0 : ErrnoResult(errno, link_path);
      }
      err = errno;
    }
  }
  close(fd);
  unlink(temp.c_str());
  const int32_t refused = RefusalToReplace(path);
  return refused != 0 ? refused : ErrnoResult(err, link_path);
}

// Everything a link holds, RunAsUser and the property store included, is
// written by our encoder.
class PosixLinkSaver : public LinkSaver {
 public:
  // The encoder and the file calls keep no shared state but the temporary
  // names' count, which only the saving thread uses.
  bool UsableFromAnyThread() const override { return true; }
  // Our encoder knows the root item of the objects in its table alone: the
  // sort index of any other class is the shell's to give.
  bool CanLinkShellObject(const lnk::ClassId& clsid) const override {
    return lnk::FindShellObject(clsid) != nullptr;
  }
  int32_t Save(const LinkProperties& props, const std::string& link_path) override {
    const lnk::ShellObjectName shell = lnk::ParseShellObjectName(props.target);
    if (shell.kind == lnk::ShellObjectName::kMalformed ||
        (shell.kind == lnk::ShellObjectName::kClassId && !CanLinkShellObject(shell.clsid))) {
      return kInvalidArgument;  // nothing is written
    }
    return WriteWhole(lnk::EncodeShellLink(props), link_path, names_);
  }
  int32_t SaveInternetShortcut(const LinkProperties& props, const std::string& path) override {
    return WriteWhole(lnk::EncodeInternetShortcut(props), path, names_);
  }
  std::optional<std::string> SavedBytes(const LinkProperties& props, bool internet_shortcut) override {
    if (internet_shortcut) return lnk::EncodeInternetShortcut(props);
    const lnk::ShellObjectName shell = lnk::ParseShellObjectName(props.target);
    if (shell.kind == lnk::ShellObjectName::kMalformed ||
        (shell.kind == lnk::ShellObjectName::kClassId && !CanLinkShellObject(shell.clsid))) {
      return std::nullopt;
    }
    return lnk::EncodeShellLink(props);
  }

 private:
  TempNames names_;
};

}  // namespace

LinkSaver* NewSystemLinkSaver(TextForm) { return new PosixLinkSaver(); }

}  // namespace lw
