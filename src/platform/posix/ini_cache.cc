#include "platform/posix/ini_cache.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <time.h>
#include <unistd.h>

#include <cstring>
#include <limits>

#include "platform/posix/settle_window.h"

namespace lw {
namespace {

bool ReadAll(int fd, size_t size_hint, std::string& out) {
  out.clear();
  out.reserve(size_hint);
  char chunk[65536];
  for (;;) {
    ssize_t n = read(fd, chunk, sizeof chunk);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (n == 0) return true;
    out.append(chunk, static_cast<size_t>(n));
    if (out.size() >= std::numeric_limits<uint32_t>::max()) return false;
  }
}

// True when the rest of `fd` holds exactly `expected`. Compared a chunk at a
// time, so that checking a big fresh file never holds a second copy of it.
bool SameContent(int fd, const std::string& expected) {
  char chunk[65536];
  size_t at = 0;
  for (;;) {
    ssize_t n = read(fd, chunk, sizeof chunk);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (n == 0) return at == expected.size();
    const size_t got = static_cast<size_t>(n);
    if (got > expected.size() - at || std::memcmp(chunk, expected.data() + at, got) != 0) {
      return false;
    }
    at += got;
  }
}

}  // namespace

std::string IniCache::Lookup(const std::string& path, const std::string& section,
                             const std::string& key) {
  const IniFile* file = Current(path).get();
  return file ? file->Lookup(section, key) : std::string();
}

std::shared_ptr<const IniFile> IniCache::Snapshot(const std::string& path) { return Current(path); }

const std::shared_ptr<const IniFile>& IniCache::Current(const std::string& path) {
  struct stat st;
  if (path.empty() || stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return none_;
  const FileSystem::FileState seen = FileStateOf(st);
  const bool same = file_ && path == path_ && seen == identity_;
  const bool settled = SettledFor(seen, settle_ns_);
  if (same && settled) return file_;

  // Only regular files are read: a FIFO or device named as a job file must
  // not block the run or fill the memory.
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return none_;
  struct stat fst;
  if (fstat(fd, &fst) != 0 || !S_ISREG(fst.st_mode)) {
    close(fd);
    return none_;
  }
  int64_t settle_ns = fixed_settle_ns_ >= 0 ? fixed_settle_ns_ : SettleWindowOf(fd);
  // Key the parse by the state of the file actually read.
  const FileSystem::FileState read_identity = FileStateOf(fst);
  // Unchanged bytes (a file only touched, or still fresh) keep their parse.
  if (file_ && path == path_ && SameContent(fd, file_->raw())) {
    close(fd);
    identity_ = read_identity;
    settle_ns_ = settle_ns;
    return file_;
  }
  std::string bytes;
  bool ok = lseek(fd, 0, SEEK_SET) == 0 && ReadAll(fd, static_cast<size_t>(fst.st_size), bytes);
  close(fd);
  if (!ok) return none_;
  // The old parse goes before the new one is built (unless a snapshot of it
  // is still held), so that a big file is not held twice.
  file_.reset();
  file_ = std::make_shared<const IniFile>(std::move(bytes));
  path_ = path;
  identity_ = read_identity;
  settle_ns_ = settle_ns;
  return file_;
}

}  // namespace lw

namespace lw {

std::vector<std::string> IniCache::SectionNames(const std::string& path) {
  const IniFile* file = Current(path).get();
  return file ? file->SectionNames() : std::vector<std::string>();
}

std::vector<std::string> IniCache::KeyNames(const std::string& path, const std::string& section) {
  const IniFile* file = Current(path).get();
  return file ? file->KeyNames(section) : std::vector<std::string>();
}

}  // namespace lw
