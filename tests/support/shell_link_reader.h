#ifndef LW_SUPPORT_SHELL_LINK_READER_H_
#define LW_SUPPORT_SHELL_LINK_READER_H_

// A strict reader of shell link (.lnk) files, for the tests, the fuzz targets
// and the lnkdump tool (the program itself never reads a link): it parses
// every structure the encoder writes, checks each size and offset against the
// bytes, and says where a file departs from the format.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lw::lnk {

struct ShellItem {
  size_t offset = 0;   // from the start of the file
  uint16_t size = 0;   // ItemIDSize
  uint8_t type = 0;    // class byte
  std::string data;    // the bytes after ItemIDSize
  // File-entry items (0x31, 0x32...):
  std::string primary_name;          // 8-bit, as stored
  bool has_extension = false;        // a BEEF0004 extension was found
  uint16_t extension_version = 0;
  std::u16string long_name;
};

struct ExtraBlock {
  size_t offset = 0;
  uint32_t size = 0;
  uint32_t signature = 0;
  std::string payload;  // the bytes after size and signature
};

struct ParsedShellLink {
  // ShellLinkHeader
  uint32_t header_size = 0;
  uint32_t link_flags = 0;
  uint32_t file_attributes = 0;
  uint64_t creation_time = 0, access_time = 0, write_time = 0;
  uint32_t file_size = 0;
  int32_t icon_index = 0;
  uint32_t show_command = 0;
  uint16_t hotkey = 0;

  // LinkTargetIDList
  size_t id_list_offset = 0;  // of IDListSize; 0 when absent
  uint16_t id_list_size = 0;
  std::vector<ShellItem> items;
  std::u16string id_list_path;  // "C:\dir\file" from the items; empty if not a drive path

  // LinkInfo
  size_t link_info_offset = 0;  // 0 when absent
  uint32_t link_info_size = 0;
  uint32_t link_info_header_size = 0;
  uint32_t link_info_flags = 0;
  uint32_t volume_id_offset = 0, local_base_path_offset = 0, network_link_offset = 0,
           common_path_suffix_offset = 0, local_base_path_offset_unicode = 0,
           common_path_suffix_offset_unicode = 0;
  uint32_t drive_type = 0;
  uint32_t drive_serial = 0;
  std::string volume_label;  // 8-bit as stored (UTF-8 when only the Unicode label is there)
  std::string local_base_path;                       // 8-bit, as stored
  std::optional<std::u16string> local_base_path_unicode;
  std::string common_path_suffix;                    // 8-bit, as stored
  std::optional<std::u16string> common_path_suffix_unicode;
  // CommonNetworkRelativeLink
  uint32_t network_link_size = 0;
  uint32_t network_link_flags = 0;
  uint32_t net_name_offset = 0;
  uint32_t device_name_offset = 0;
  uint32_t network_provider = 0;
  std::string net_name;  // 8-bit, as stored
  std::optional<std::u16string> net_name_unicode;
  std::string device_name;

  // StringData, present when the flag is set.
  size_t string_data_offset = 0;
  std::optional<std::u16string> name, relative_path, working_dir, arguments, icon_location;

  // ExtraData
  std::vector<ExtraBlock> blocks;
  std::optional<std::string> env_target_ansi;  // 8-bit, up to its NUL
  std::optional<std::u16string> env_target_unicode;
  std::optional<std::string> icon_env_target_ansi;
  std::optional<std::u16string> icon_env_target_unicode;
  size_t terminal_offset = 0;
};

// Parses a whole link file. On a departure from the format returns nullopt
// and, when `error` is given, a message naming the structure and offset.
std::optional<ParsedShellLink> ParseShellLink(std::string_view bytes, std::string* error = nullptr);

}  // namespace lw::lnk

#endif  // LW_SUPPORT_SHELL_LINK_READER_H_
