#ifndef LW_PLATFORM_POSIX_INI_CACHE_H_
#define LW_PLATFORM_POSIX_INI_CACHE_H_

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "ini/ini_file.h"
#include "platform/posix/settle_window.h"

namespace lw {

// Keeps the parse of the most recently read INI file, so that a job's many
// lookups in one file read and parse it once. Every call still checks the
// file on disk (one stat), so a changed, replaced or removed file is seen at
// once. Not thread-safe: a run reads its job file on one thread (the one
// that reads and expands sections; another may be writing links meanwhile).
class IniCache {
 public:
  // A file changed more recently than its file system's time stamp tick
  // (settle_window.h) may change again without its time stamps moving; such
  // a fresh file is re-read and compared byte for byte on every lookup, and
  // its parse reused only when nothing changed. `settle_ns` fixes that
  // window for every file; by default it follows the file system of each
  // file.
  explicit IniCache(int64_t settle_ns = -1) : fixed_settle_ns_(settle_ns) {}

  // The value of `key` in `section` of the file at `path` (a POSIX path), by
  // the rules of IniFile::Lookup. Empty when the file is missing or is not a
  // readable regular file. Never fails.
  std::string Lookup(const std::string& path, const std::string& section,
                     const std::string& key);

  // IniFile::SectionNames and IniFile::KeyNames of the file at `path`, with
  // the same check of the file on disk; empty when it cannot be read.
  std::vector<std::string> SectionNames(const std::string& path);
  std::vector<std::string> KeyNames(const std::string& path, const std::string& section);

  // The parse of the file at `path` as it is now, after the same check;
  // null when it cannot be read. It stays valid, and unchanged, for as long
  // as the caller keeps it, whatever later calls find on disk; a later call
  // that finds the file unchanged gives the same parse.
  std::shared_ptr<const IniFile> Snapshot(const std::string& path);

 private:
  // The parse of `path`, read anew unless the cached one is still current;
  // null when the file cannot be read.
  const std::shared_ptr<const IniFile>& Current(const std::string& path);

  std::string path_;
  FileSystem::FileState identity_;  // of the file the cached parse was made from
  std::shared_ptr<const IniFile> file_;
  const std::shared_ptr<const IniFile> none_;
  int64_t fixed_settle_ns_;
  int64_t settle_ns_ = kCoarseSettleNs;  // of the cached file
};

}  // namespace lw

#endif  // LW_PLATFORM_POSIX_INI_CACHE_H_
