#ifndef LW_LNK_LINK_PROPERTIES_H_
#define LW_LNK_LINK_PROPERTIES_H_

#include <cstdint>
#include <string>

namespace lw {

// The properties of one shortcut, as they are handed to the shell's link
// object (8-bit text in the system's code page) or to our own encoder. A
// plain value: the link savers take it, nothing here knows how it is saved.
// An internet shortcut (.url) uses the target (its URL) and the icon only.
struct LinkProperties {
  std::string arguments;          // SetArguments
  int32_t show_command = 1;       // SetShowCmd: 1 normal, 3 maximised, 7 minimised
  std::string working_directory;  // SetWorkingDirectory
  std::string target;             // SetPath
  std::string description;        // SetDescription
  uint16_t hotkey = 0;            // SetHotkey: modifiers high byte, key low byte
  std::string icon_path;          // SetIconLocation, path
  int32_t icon_index = 0;         // SetIconLocation, index
  bool run_as_admin = false;      // link flag RunAsUser: start elevated
  std::string app_user_model_id;  // System.AppUserModel.ID (empty: none)
  bool prevent_pinning = false;   // System.AppUserModel.PreventPinning

  bool operator==(const LinkProperties&) const = default;
};

}  // namespace lw

#endif  // LW_LNK_LINK_PROPERTIES_H_
