#include <string>

#include "platform/posix/ini_cache.h"
#include "platform/posix/posix_path.h"
#include "platform/profile.h"
#include "platform/system_parts.h"

namespace lw {
namespace {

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

 private:
  IniCache cache_;
};

}  // namespace

Profile* NewSystemProfile() { return new PosixProfile; }

}  // namespace lw
