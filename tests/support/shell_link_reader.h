#ifndef LW_SUPPORT_SHELL_LINK_READER_H_
#define LW_SUPPORT_SHELL_LINK_READER_H_

// The strict reader of shell link (.lnk) files, for the tests, the fuzz
// targets and the lnkdump tool: the program's own parse (src/lnk/
// shell_link_parse.h), refusing any file that departs from the format in the
// least, so that the encoder's output is checked structure by structure.

#include <optional>
#include <string>
#include <string_view>

#include "lnk/shell_link_parse.h"

namespace lw::lnk {

// Parses a whole link file. On a departure from the format returns nullopt
// and, when `error` is given, a message naming the structure and offset (the
// first departure in file order).
std::optional<ParsedShellLink> ParseShellLink(std::string_view bytes, std::string* error = nullptr);

}  // namespace lw::lnk

#endif  // LW_SUPPORT_SHELL_LINK_READER_H_
