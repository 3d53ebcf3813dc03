#ifndef LW_SUPPORT_LINK_DESCRIPTION_H_
#define LW_SUPPORT_LINK_DESCRIPTION_H_

// A link record as plain text, for the test tools that write links from a
// description (lnkwrite natively, lnk_save.exe under Wine):
//
//   target: C:\Program Files\App\app.exe
//   arguments: --verbose
//   working_directory: C:\Program Files\App
//   description: App shortcut
//   icon_path: C:\Program Files\App\app.exe
//   icon_index: 0
//   show_command: 3
//   hotkey: 0x0641
//   run_as_admin: 1
//   app_user_model_id: Company.Product
//   prevent_pinning: 1
//
// One "field: value" per line; the value is every byte after ": " up to the
// end of the line (a CR before the LF is dropped), so it may hold blanks and
// any 8-bit text. Lines starting with "#" and empty lines are skipped; a field
// not given keeps the record's default. Numbers are decimal or 0x-hex; the
// two switches take a number, 0 for off. For an internet shortcut only the
// target (the URL), icon_path and icon_index count.

#include <string>

#include "lnk/link_properties.h"

namespace lw::lnk {

// Parses `text`; false (with `error` set) on an unknown field or a bad number.
bool ParseLinkDescription(const std::string& text, LinkProperties& props, std::string& error);

}  // namespace lw::lnk

#endif  // LW_SUPPORT_LINK_DESCRIPTION_H_
