#ifndef LW_PLATFORM_LINK_SAVER_H_
#define LW_PLATFORM_LINK_SAVER_H_

#include <cstdint>
#include <optional>
#include <string>

#include "lnk/link_properties.h"
#include "lnk/shell_object.h"

namespace lw {

// Writes shell link (.lnk) and internet shortcut (.url) files.
class LinkSaver {
 public:
  virtual ~LinkSaver() = default;

  // Writes a shell link file with `props` at `link_path` and returns an
  // HRESULT: 0 when the file was saved, otherwise the failing step's code
  // (0x80070003 missing folder, 0x80070005 access denied: also a read-only
  // file, a folder or, natively, anything but a plain file at the path;
  // 0x80070070 disk full...). A path longer than 259 UTF-16 units fails
  // without writing any file. The link goes into a new temporary file in the
  // same folder (".lw<process id>-<n>.tmp"), then is renamed over the path:
  // an existing file is replaced whole, its entry replaced and never written
  // through, and a failed save leaves the old file as it was and no partly
  // written link. Natively a replaced file's mode is kept, and its owner
  // where the process may give it.
  // Windows: the shell's link object (needs COM initialised on the thread),
  // saved into memory and written as above;
  // run_as_admin through IShellLinkDataList::SetFlags, app_user_model_id and
  // prevent_pinning through the object's IPropertyStore; a shell object's
  // target ("::{CLSID}") through the ID list the shell parses from its name,
  // never SetPath. POSIX: our encoder.
  virtual int32_t Save(const LinkProperties& props, const std::string& link_path) = 0;

  // Writes an internet shortcut (.url) file for `props` (its target is the
  // URL; see lnk/internet_shortcut.h for the bytes, the same on both
  // builds) at `path`, whole or not at all: a temporary file in the same
  // folder, renamed over `path`. Returns an HRESULT as Save does: 0 when
  // saved, 0x80070003 for a missing folder, 0x80070005 for access denied (a
  // read-only file or folder, a folder at `path`), 0x800700CE for a path
  // longer than 259 UTF-16 units, 0x8007007B for a name Windows cannot hold.
  virtual int32_t SaveInternetShortcut(const LinkProperties& props, const std::string& path) = 0;

  // The bytes Save (`internet_shortcut`: SaveInternetShortcut) writes for
  // `props`, made without writing anything: what check mode compares with
  // the file at a link's path to foresee whether a write changes it.
  // nullopt when they cannot be made (the save would fail) or this saver
  // cannot say.
  virtual std::optional<std::string> SavedBytes(const LinkProperties& /*props*/,
                                                bool /*internet_shortcut*/) {
    return std::nullopt;
  }

  // Whether Save can write a link to the shell object of class `clsid` (a
  // "::{CLSID}" target, lnk/shell_object.h), answered before anything is
  // written so that a run and check mode can say so first. Windows: true, the
  // shell's parser decides when the link is saved and its failure is Save's.
  // POSIX: only for the root objects our encoder knows (KnownShellObjects);
  // Save answers E_INVALIDARG for any other.
  virtual bool CanLinkShellObject(const lnk::ClassId& /*clsid*/) const { return true; }

  // True when Save and SaveInternetShortcut may be called from another
  // thread than the one that set the platform up (one thread at a time),
  // together with the file system's, console's and clock's calls that
  // carrying out a section makes, while the first thread reads and expands
  // the next sections. Windows: false (the shell's link object belongs to
  // the COM apartment of the thread that initialised it). POSIX: true.
  virtual bool UsableFromAnyThread() const { return false; }
};

}  // namespace lw

#endif  // LW_PLATFORM_LINK_SAVER_H_
