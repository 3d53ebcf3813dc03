#include "platform/path_rules.h"

#include "lnk/text_codec.h"

namespace lw {

std::string PosixPathForm(const std::string& path) {
  std::string p = lnk::IsValidUtf8(path) ? path : lnk::Utf16ToUtf8(lnk::Cp1252ToUtf16(path));
  if (p.compare(0, 2, "\\\\") == 0) return p;
  for (char& c : p) {
    if (c == '\\') c = '/';
  }
  return p;
}

}  // namespace lw
