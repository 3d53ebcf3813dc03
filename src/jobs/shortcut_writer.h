#ifndef LW_JOBS_SHORTCUT_WRITER_H_
#define LW_JOBS_SHORTCUT_WRITER_H_

#include <cstdint>
#include <string>

#include "lnk/link_properties.h"

namespace lw {

// Writes the shortcut file at `link_file`; returns an HRESULT, 0 when saved.
int32_t CreateShortcutFile(const LinkProperties& link, const std::string& link_file);

// Creates `folder` with its missing parents. True when it exists afterwards
// (or is a root that is never created). Raises EFolderError("Unable to create
// directory") for an empty path.
bool MakeFolderPath(const std::string& folder);

}  // namespace lw

#endif  // LW_JOBS_SHORTCUT_WRITER_H_
