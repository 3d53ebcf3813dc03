#ifndef LW_PLATFORM_FOLDER_ACCESS_H_
#define LW_PLATFORM_FOLDER_ACCESS_H_

// Who may write in a folder: the fact the safety check of an all-users link
// asks (jobs/link_safety.h), since a target that any user can replace is
// started by every user who opens the link. A call never throws.

#include <string>

namespace lw {

class FolderAccess {
 public:
  virtual ~FolderAccess() = default;

  // True when any user of the machine, not only administrators, may create
  // or change files in the existing folder `folder` (in the part's text
  // form). Windows: the folder's DACL, read afresh, allows one of Everyone,
  // Users, Authenticated Users or INTERACTIVE to add or write files (or to
  // change the folder's permissions or owner) beyond what it denies them; no
  // DACL at all allows everyone everything. POSIX: others may write in it
  // (mode o+w; the sticky bit of /tmp keeps users from replacing each
  // other's files, not from adding their own, and still counts). False
  // when the folder cannot be looked at.
  virtual bool AnyUserCanWrite(const std::string& folder) = 0;
};

}  // namespace lw

#endif  // LW_PLATFORM_FOLDER_ACCESS_H_
