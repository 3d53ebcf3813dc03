#ifndef LW_TOKENS_TOKEN_LISTING_H_
#define LW_TOKENS_TOKEN_LISTING_H_

#include <string>
#include <vector>

namespace lw {

class Environment;

// `text` fitted to `width` characters: a shorter text is filled up with
// `fill` after it (side 1) or before it (side 0); a longer one is cut to its
// first `width` characters.
std::string PadStr(const std::string& text, char fill, int width, int side);

// Empties `list` and fills it with "%NAME%=VALUE" for every variable of
// `environment`, in the environment's order; values are cut to 255
// characters, and every entry that would begin with "%%" is left out: texts
// with an empty name (hidden entries such as "=C:=C:\x", texts without "=")
// and names that begin with "%".
void ListEnvironment(Environment& environment, std::vector<std::string>& list);

}  // namespace lw

#endif  // LW_TOKENS_TOKEN_LISTING_H_
