#ifndef LW_INI_INI_TEXT_H_
#define LW_INI_INI_TEXT_H_

// The text the INI reader reads in a file's bytes: a UTF-8 byte order mark is
// skipped, UTF-16 (with its mark, or without one: ini/file_text.h) becomes
// UTF-8, anything else is taken byte for byte.

#include <string>
#include <string_view>

namespace lw {

// The text of a file's bytes as the lookup reads it: a UTF-8 byte order mark
// is dropped, UTF-16 (little or big endian, with its byte order mark or told
// by its zero bytes) becomes UTF-8, and any other content is taken byte for
// byte.
std::string IniTextOf(std::string_view raw);

}  // namespace lw

#endif  // LW_INI_INI_TEXT_H_
