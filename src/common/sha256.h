#ifndef LW_COMMON_SHA256_H_
#define LW_COMMON_SHA256_H_

// SHA-256 (FIPS 180-4) of a byte string, for the state file's record of a
// link's bytes: a real cryptographic hash, so that a file edited since the
// run that recorded it cannot pass for it by chance or by design. Small
// enough to keep here rather than take a library into both builds; the
// tests hold it to the standard's published vectors.

#include <string>
#include <string_view>

namespace lw {

// The 64 lower-case hexadecimal digits of the SHA-256 digest of `bytes`.
std::string Sha256Hex(std::string_view bytes);

}  // namespace lw

#endif  // LW_COMMON_SHA256_H_
