#include <sys/stat.h>

#include "platform/folder_access.h"
#include "platform/posix/posix_path.h"
#include "platform/system_parts.h"

namespace lw {
namespace {

class PosixFolderAccess : public FolderAccess {
 public:
  bool AnyUserCanWrite(const std::string& folder) override {
    struct stat st {};
    if (IsNetworkPath(folder) || stat(ToPosixPath(folder).c_str(), &st) != 0) return false;
    return S_ISDIR(st.st_mode) && (st.st_mode & S_IWOTH) != 0;
  }
};

}  // namespace

FolderAccess* NewSystemFolderAccess(TextForm) { return new PosixFolderAccess; }

}  // namespace lw
