/*
 * Fills a link record from "field: value" text in one pass, line by line. Values go straight into
 * the caller's record, so a failure leaves the fields of earlier lines set, and a repeated field
 * keeps its last value. Line numbers in errors start at 1 and count blank and "#" lines too.
 */
#include "support/link_description.h"

#include <cstdlib>

namespace lw::lnk {
namespace {

// The whole text must be a number. An empty one is refused first, since strtoll would stop at its
// terminator and pass it as 0.
bool ParseNumber(const std::string& text, long long& out) {
  if (text.empty()) return false;
  char* end = nullptr;
  // Base 0 accepts the 0x prefix: "0x0641" gives 1601.
  out = std::strtoll(text.c_str(), &end, 0);
  return *end == '\0';
}

}  // namespace

bool ParseLinkDescription(const std::string& text, LinkProperties& props, std::string& error) {
  size_t pos = 0;
  int line_no = 0;
  while (pos < text.size()) {
    size_t end = text.find('\n', pos);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(pos, end - pos);
    // After a last line without LF this is text.size() + 1, which ends the loop.
    pos = end + 1;
    ++line_no;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty() || line[0] == '#') continue;
    // Splitting at the first colon leaves the one in "C:\dir" to the value.
    size_t colon = line.find(':');
    if (colon == std::string::npos) {
      error = "line " + std::to_string(line_no) + ": no \"field:\"";
      return false;
    }
    std::string field = line.substr(0, colon);
    std::string value = line.substr(colon + 1);
    // Just one blank goes; further ones belong to the value.
    if (!value.empty() && value[0] == ' ') value.erase(0, 1);
    long long number = 0;
    bool numeric = field == "icon_index" || field == "show_command" || field == "hotkey" ||
                   field == "run_as_admin" || field == "prevent_pinning";
    if (numeric && !ParseNumber(value, number)) {
      error = "line " + std::to_string(line_no) + ": not a number: " + value;
      return false;
    }
    if (field == "target") {
      props.target = value;
    } else if (field == "arguments") {
      props.arguments = value;
    } else if (field == "working_directory") {
      props.working_directory = value;
    } else if (field == "description") {
      props.description = value;
    } else if (field == "icon_path") {
      props.icon_path = value;
    } else if (field == "icon_index") {
      props.icon_index = static_cast<int32_t>(number);
    } else if (field == "show_command") {
      props.show_command = static_cast<int32_t>(number);
    } else if (field == "hotkey") {
      props.hotkey = static_cast<uint16_t>(number);
    } else if (field == "run_as_admin") {
      props.run_as_admin = number != 0;
    } else if (field == "app_user_model_id") {
      props.app_user_model_id = value;
    } else if (field == "prevent_pinning") {
      props.prevent_pinning = number != 0;
    } else {
      error = "line " + std::to_string(line_no) + ": unknown field " + field;
      return false;
    }
  }
  return true;
}

}  // namespace lw::lnk
