#ifndef LW_PLATFORM_LINK_SAVER_H_
#define LW_PLATFORM_LINK_SAVER_H_

#include <cstdint>
#include <string>

#include "lnk/link_properties.h"

namespace lw {

// Writes shell link (.lnk) files.
class LinkSaver {
 public:
  virtual ~LinkSaver() = default;

  // Writes a shell link file with `props` at `link_path` and returns an
  // HRESULT: 0 when the file was saved, otherwise the failing step's code
  // (0x80070003 missing folder, 0x80070005 access denied...). A path longer
  // than 259 UTF-16 units fails without writing any file. An existing file is
  // replaced whole; a failed save never leaves a partly written link behind.
  // Windows: the shell's link object (needs COM initialised on the thread).
  virtual int32_t Save(const LinkProperties& props, const std::string& link_path) = 0;
};

}  // namespace lw

#endif  // LW_PLATFORM_LINK_SAVER_H_
