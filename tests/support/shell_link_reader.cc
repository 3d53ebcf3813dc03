/*
 * Makes the shared parse strict: a result that lists departures is dropped, and its first one
 * becomes the error.
 */
#include "support/shell_link_reader.h"

namespace lw::lnk {

std::optional<ParsedShellLink> ParseShellLink(std::string_view bytes, std::string* error) {
  std::optional<ParsedShellLink> parsed = ParseShellLinkStructure(bytes, error);
  if (parsed && !parsed->departures.empty()) {
    if (error) *error = parsed->departures.front();
    return std::nullopt;
  }
  return parsed;
}

}  // namespace lw::lnk
