#ifndef LW_SUPPORT_SHELL_LINK_READER_H_
#define LW_SUPPORT_SHELL_LINK_READER_H_

// The strict reader of shell link (.lnk) files, for the tests, the fuzz
// targets and the lnkdump tool: ParseShellLink, the program's own parse
// refusing any file that departs from the format in the least, so that the
// encoder's output is checked structure by structure. It lives with the
// parse (src/lnk/shell_link_parse.h), since the audit of existing links
// judges files by it too; this header stays as the tests' name for it.

#include "lnk/shell_link_parse.h"

#endif  // LW_SUPPORT_SHELL_LINK_READER_H_
