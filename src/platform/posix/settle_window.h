#ifndef LW_PLATFORM_POSIX_SETTLE_WINDOW_H_
#define LW_PLATFORM_POSIX_SETTLE_WINDOW_H_

// How long a file's time stamps may fail to show a change. A file changed
// less recently than its file system's time stamp tick may change again
// without its time stamps moving. Local Linux file systems stamp in ticks of
// a few milliseconds; FAT keeps two seconds, and network and user-space file
// systems may take the server's clock.

#include <sys/stat.h>
#include <sys/vfs.h>
#include <time.h>

#include <cstdint>
#include <optional>
#include <string>

#include "platform/file_system.h"

namespace lw {

constexpr int64_t kLocalSettleNs = 50'000'000;
constexpr int64_t kCoarseSettleNs = 2'100'000'000;

inline int64_t TimespecNs(const struct timespec& t) {
  return static_cast<int64_t>(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
}

// The state of a file as its stat gives it.
inline FileSystem::FileState FileStateOf(const struct stat& st) {
  return FileSystem::FileState{static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino),
                               static_cast<int64_t>(st.st_size), TimespecNs(st.st_mtim),
                               TimespecNs(st.st_ctim)};
}

// The current time on the clock that stamps change times.
inline int64_t NowNs() {
  struct timespec now;
  clock_gettime(CLOCK_REALTIME, &now);
  return TimespecNs(now);
}

// True when the file in `state` last changed longer ago than `window_ns` at
// the moment `now_ns`, so that a later change is sure to move its change
// time. The change time is used because every write sets it to the current
// time, whereas the modification time can be set to any value. A change time
// further in the future than the window (a skewed clock) counts as settled:
// the next write stamps the current time, which differs from it.
inline bool SettledFor(const FileSystem::FileState& state, int64_t window_ns, int64_t now_ns) {
  const int64_t age = now_ns - state.ctime_ns;
  return age > window_ns || age < -window_ns;
}

// The same now.
inline bool SettledFor(const FileSystem::FileState& state, int64_t window_ns) {
  return SettledFor(state, window_ns, NowNs());
}

// The window for a file system of type `f_type` (statfs).
inline int64_t SettleWindowOfType(uint64_t f_type) {
  switch (f_type) {
    case 0xEF53:      // ext2/3/4
    case 0x58465342:  // XFS
    case 0x9123683E:  // Btrfs
    case 0x01021994:  // tmpfs
    case 0x794C7630:  // overlayfs
    case 0x2FC12FC1:  // ZFS
    case 0xF2F52010:  // F2FS
      return kLocalSettleNs;
    default:          // FAT, exFAT, NFS, SMB, FUSE and the rest
      return kCoarseSettleNs;
  }
}

// The window for the file system that holds `fd`.
inline int64_t SettleWindowOf(int fd) {
  struct statfs fs;
  if (fstatfs(fd, &fs) != 0) return kCoarseSettleNs;
  return SettleWindowOfType(static_cast<uint64_t>(fs.f_type));
}

// The same for the file system that holds `path`.
inline int64_t SettleWindowOfPath(const char* path) {
  struct statfs fs;
  if (statfs(path, &fs) != 0) return kCoarseSettleNs;
  return SettleWindowOfType(static_cast<uint64_t>(fs.f_type));
}

// FileSystem::SettledState of this build for the file at `posix_path`, at
// the moment `now_ns`: its state when it is a regular file (a symbolic link
// followed) that last changed longer ago than its file system's window;
// empty otherwise.
inline std::optional<FileSystem::FileState> SettledStateAt(const std::string& posix_path,
                                                           int64_t now_ns) {
  struct stat st;
  if (stat(posix_path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
  const FileSystem::FileState state = FileStateOf(st);
  // Only a file changed within the longest window needs its file system's.
  if (SettledFor(state, kCoarseSettleNs, now_ns)) return state;
  if (SettledFor(state, kLocalSettleNs, now_ns) &&
      SettledFor(state, SettleWindowOfPath(posix_path.c_str()), now_ns)) {
    return state;
  }
  return std::nullopt;
}

}  // namespace lw

#endif  // LW_PLATFORM_POSIX_SETTLE_WINDOW_H_
