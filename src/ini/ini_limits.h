#ifndef LW_INI_INI_LIMITS_H_
#define LW_INI_INI_LIMITS_H_

#include <cstddef>

namespace lw::ini {

// The longest value a profile lookup returns: the Windows lookup with an
// empty default and a 2048-byte buffer, which keeps one byte for the closing
// zero. Longer values are cut to this many bytes. Every reader of INI values
// (the project's own, the system's, the fakes) keeps to it, and the export
// keeps what it writes within it.
inline constexpr size_t kMaxValue = 2047;

}  // namespace lw::ini

#endif  // LW_INI_INI_LIMITS_H_
