#ifndef LW_LNK_SHELL_LINK_PARSE_H_
#define LW_LNK_SHELL_LINK_PARSE_H_

// The structures of a shell link (.lnk) file, parsed as they are stored: the
// common core of the tolerant reader (shell_link_read.h, what the program
// compares and exports) and of the strict reader (ParseShellLink below: what
// the audit of existing links judges a file by, and what the tests check the
// encoder's output with).
//
// The parse fails only where the file cannot be followed any further: no link
// header, or a size in the header, the ID list, LinkInfo or StringData that
// runs past the end of the file. Every other departure from the format (a
// malformed shell item or BEEF0004 extension, LinkInfo offsets that point
// nowhere, a malformed extra block or property store, a missing terminal
// block, bytes after it) is noted in `departures`, naming the structure and
// its offset, and the parse carries on without the part that departs.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/text_codec.h"

namespace lw::lnk {

struct ShellItem {
  size_t offset = 0;   // from the start of the file
  uint16_t size = 0;   // ItemIDSize
  uint8_t type = 0;    // class byte
  std::string data;    // the bytes after ItemIDSize
  // File-entry items (0x31, 0x32...):
  std::string primary_name;          // 8-bit, as stored (empty for a UTF-16 one)
  bool has_extension = false;        // a BEEF0004 extension was found (or Wine's
                                     // unsigned form of it: version 0)
  uint16_t extension_version = 0;
  // The name readers show: the extension's long name, or the primary name of
  // an item that stores it in UTF-16 (class flag 0x04).
  std::u16string long_name;
};

struct ExtraBlock {
  size_t offset = 0;
  uint32_t size = 0;
  uint32_t signature = 0;
  std::string payload;  // the bytes after size and signature
};

// One integer-named value of a serialized property storage.
struct StoredProperty {
  std::string format_id;  // the storage's FMTID, 16 bytes as stored
  uint32_t id = 0;
  uint16_t type = 0;      // VT_*
  std::u16string text;    // VT_LPWSTR: the characters before the first NUL
  bool flag = false;      // VT_BOOL: not VARIANT_FALSE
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
  // "C:\dir\file" from the items (their long names, else their 8-bit names
  // through the parse's code page); empty if not a drive path
  std::u16string id_list_path;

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

  // StringData, present when the flag is set: the characters as counted
  // (UTF-16, or 8-bit text read through the parse's code page when
  // IsUnicode is clear),
  // a NUL that a writer counted included.
  size_t string_data_offset = 0;
  std::optional<std::u16string> name, relative_path, working_dir, arguments, icon_location;

  // ExtraData
  std::vector<ExtraBlock> blocks;
  std::optional<std::string> env_target_ansi;  // 8-bit, up to its NUL
  std::optional<std::u16string> env_target_unicode;
  std::optional<std::string> icon_env_target_ansi;
  std::optional<std::u16string> icon_env_target_unicode;
  std::vector<StoredProperty> properties;  // the property store block's values
  size_t terminal_offset = 0;              // 0 when the file has no terminal block

  // Where the file departs from the format, in file order (see above).
  std::vector<std::string> departures;
};

// Parses a whole link file. Returns nullopt (and, when `error` is given, a
// message naming the structure and offset, after the first departure noted
// before it) when it cannot be followed. `legacy` decodes the 8-bit text the
// parse turns into UTF-16 (the strings when IsUnicode is clear, the 8-bit
// names of shell items without a long name); the other 8-bit fields are kept
// as stored.
std::optional<ParsedShellLink> ParseShellLinkStructure(std::string_view bytes,
                                                       std::string* error = nullptr,
                                                       const CodePageDecoder& legacy = Cp1252ToUtf16);

// The strict reading: the parse above, refusing any file that departs from
// the format in the least. On a departure returns nullopt and, when `error`
// is given, the first departure in file order (structure and offset).
std::optional<ParsedShellLink> ParseShellLink(std::string_view bytes, std::string* error = nullptr);

}  // namespace lw::lnk

#endif  // LW_LNK_SHELL_LINK_PARSE_H_
