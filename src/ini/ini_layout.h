#ifndef LW_INI_INI_LAYOUT_H_
#define LW_INI_INI_LAYOUT_H_

// Whether the INI readers this project knows (its own, ini_file.h; the
// profile functions of Windows; Wine's) split a text into the same sections
// and key lines. As measured, they all skip the same blanks (space, tab,
// vertical tab, form feed, Ctrl-Z, line ends) and end lines alike; they
// differ where a section header holds no "]" or more than one (Windows ends
// the name at the first, Wine at the last; Wine makes a header without one a
// key line), where a zero character stands, and in how they compare section
// names beyond ASCII (Windows folds letters such as the long s to an ASCII
// one, Wine folds ASCII alone, the own reader the letters of the code page
// blocks). A text without any of these is split alike by all of them.

#include <string_view>

namespace lw {

// True when `text` (UTF-8, or bytes of an ANSI code page) holds no zero
// character, and every line that begins with "[" (after blanks) holds
// exactly one "]", the name between (without the blanks around it) being
// empty or printable ASCII.
bool IniLayoutIsPlain(std::string_view text);

}  // namespace lw

#endif  // LW_INI_INI_LAYOUT_H_
