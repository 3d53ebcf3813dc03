#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "ini/ini_file.h"
#include "platform/posix/ini_cache.h"
#include "platform/posix/posix_path.h"
#include "platform/profile.h"
#include "platform/system_parts.h"

namespace lw {
namespace {

// A section of one state of a file: the parse is held, so a later change of
// the file on disk does not reach it.
class SnapshotSection : public ProfileSection {
 public:
  SnapshotSection(std::shared_ptr<const IniFile> file, std::string_view section)
      : file_(std::move(file)), section_(file_ ? IniSection(*file_, section) : IniSection()) {}

  std::string ReadString(std::string_view key) override { return section_.Lookup(key); }
  std::vector<std::string> KeyNames() override { return section_.KeyNames(); }

 private:
  const std::shared_ptr<const IniFile> file_;  // null when the file could not be read
  const IniSection section_;
};

// The profile lookup over our own INI reader. A relative file name is taken
// from the current folder (Windows would look in its own folder, which has no
// counterpart here).
class PosixProfile : public Profile {
 public:
  std::string ReadString(const std::string& file, const std::string& section,
                         const std::string& key) override {
    return cache_.Lookup(ToPosixPath(file), section, key);
  }

  std::vector<std::string> SectionNames(const std::string& file) override {
    return cache_.SectionNames(ToPosixPath(file));
  }

  std::vector<std::string> KeyNames(const std::string& file, const std::string& section) override {
    return cache_.KeyNames(ToPosixPath(file), section);
  }

  // One check of the file for all the section's lookups.
  std::unique_ptr<ProfileSection> ReadSection(const std::string& file,
                                              const std::string& section) override {
    return std::make_unique<SnapshotSection>(cache_.Snapshot(PosixPathOf(file)), section);
  }

 private:
  // ToPosixPath(file), kept for the file asked for last: a job asks for the
  // sections of one file, and its path need not be made once per section.
  const std::string& PosixPathOf(const std::string& file) {
    if (file != last_file_ || last_posix_path_.empty()) {
      last_file_ = file;
      last_posix_path_ = ToPosixPath(file);
    }
    return last_posix_path_;
  }

  IniCache cache_;
  std::string last_file_;
  std::string last_posix_path_;
};

}  // namespace

// The INI reader takes every job file's text as it is (UTF-8 or, where that
// is not valid, the bytes as written), whatever the form.
Profile* NewSystemProfile(TextForm) { return new PosixProfile; }

}  // namespace lw
