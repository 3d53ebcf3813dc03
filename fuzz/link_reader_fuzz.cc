// Fuzzes the tolerant link reader on any bytes: it must never crash, hang or
// read out of bounds; what it reads must be a link the encoder can write and
// read back the same (the canonical form is a fixed point). The internet
// shortcut reader gets the same bytes and the same check.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "lnk/internet_shortcut.h"
#include "lnk/link_properties.h"
#include "lnk/shell_link_encoder.h"
#include "lnk/shell_link_read.h"

namespace {

void Check(bool ok, const char* what, const std::string& detail = "") {
  if (!ok) {
    std::fprintf(stderr, "link_reader_fuzz: %s %s\n", what, detail.c_str());
    std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  if (const std::optional<lw::LinkProperties> link = lw::lnk::ReadShellLink(bytes)) {
    Check(lw::lnk::HasShellLinkHeader(bytes), "read a link without a link header");
    const std::optional<lw::LinkProperties> again = lw::lnk::ReadShellLink(lw::lnk::EncodeShellLink(*link));
    Check(again.has_value() && *again == *link, "a link read back does not re-encode to itself",
          link->target + " -> " + (again ? again->target : std::string("(none)")));
  }
  if (const std::optional<lw::LinkProperties> url = lw::lnk::ReadInternetShortcut(bytes)) {
    const std::optional<lw::LinkProperties> again =
        lw::lnk::ReadInternetShortcut(lw::lnk::EncodeInternetShortcut(*url));
    Check(again.has_value() && *again == *url, "an internet shortcut read back does not re-encode to itself",
          url->target + " -> " + (again ? again->target : std::string("(none)")));
  }
  return 0;
}
