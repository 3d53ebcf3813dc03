// lnkdump: prints the fields of a shell link (.lnk) file through our reader.
//
//   lnkdump FILE.lnk
//
// Output: one "field: value" line per field, in the order below, UTF-8, each
// line ending in "\n". A field is printed only when the file has it (strings
// only when their flag is set, LinkInfo fields only with LinkInfo...).
// Numbers print in decimal unless shown here with 0x (then upper-case hex,
// fixed width). Text values print as they are, except that a control
// character (below 0x20, or 0x7F) prints as \xNN. 8-bit fields of the file
// are read as Windows-1252.
//
//   link_flags: 0x000000F7        header LinkFlags
//   file_attributes: 0x00000020
//   icon_index: 0                 signed
//   show_command: 1
//   hotkey: 0x0641                modifiers in the high byte, key in the low byte
//   idlist_size: 233              then one line per item:
//   idlist_item: 0x31 78 Program Files    class, ItemIDSize, then the long name (or
//                                 primary name) of a file entry, the "C:\" of a volume
//   idlist_path: C:\Program Files\App\app.exe   only when the items form a drive path
//   linkinfo_flags: 0x00000001
//   linkinfo_header_size: 0x0000001C
//   drive_type: 3
//   drive_serial: 0x00000000
//   volume_label: 
//   local_base_path: ...          the 8-bit field
//   local_base_path_unicode: ...
//   net_name: ...                 network relative link (UNC targets)
//   net_name_unicode: ...
//   network_provider: 0x00020000
//   device_name: ...
//   common_path_suffix: ...
//   common_path_suffix_unicode: ...
//   target: ...                   the best path the file gives: the environment
//                                 block, else LinkInfo (local path, or net name
//                                 + "\" + suffix), else the ID list path
//   description: ...              StringData NAME_STRING
//   relative_path: ...
//   working_directory: ...
//   arguments: ...
//   icon_location: ...
//   extra_block: 0xA0000001 788   signature and size, one line per block
//   env_target_ansi: ...          environment-variables block
//   env_target_unicode: ...
//   icon_env_target_ansi: ...     icon-environment block
//   icon_env_target_unicode: ...
//   property: {9F4C2855-9F79-4B39-A8D0-E1D42DE1D5F3} 5 0x001F Acme.App
//                                 a value of the property store block: format,
//                                 id, type, then the text (VT_LPWSTR) or 1/0 (VT_BOOL)
//   size: 576                     the file's size
//
// Exit code 0; 1 when the file cannot be read; 2 when it departs from the
// format (the message, on stderr, names the structure and offset).
//
//   lnkdump --read FILE
//
// prints what the program's own tolerant reader makes of FILE (ReadShellLink,
// or ReadInternetShortcut for a FILE ending in ".url"), every property:
//   target, arguments, working_directory, description, icon_path,
//   icon_index, show_command, hotkey (0x-hex), run_as_admin (0/1),
//   app_user_model_id, prevent_pinning (0/1)
// Exit code 2 when the reader finds no link there.

#include <cstdio>
#include <fstream>
#include <optional>
#include <iterator>
#include <string>

#include "common/text_codec.h"
#include "lnk/internet_shortcut.h"
#include "lnk/shell_link_read.h"
#include "support/shell_link_reader.h"

namespace {

using lw::Cp1252ToUtf16;
using lw::Utf16ToUtf8;

std::string Escape(const std::string& s) {
  std::string out;
  for (char ch : s) {
    unsigned char c = static_cast<unsigned char>(ch);
    if (c < 0x20 || c == 0x7F) {
      char buf[8];
      snprintf(buf, sizeof buf, "\\x%02X", c);
      out += buf;
    } else {
      out.push_back(ch);
    }
  }
  return out;
}

void Line(const char* field, const std::string& value) { printf("%s: %s\n", field, Escape(value).c_str()); }
void Line(const char* field, const std::u16string& value) { Line(field, Utf16ToUtf8(value)); }
void Ansi(const char* field, const std::string& value) { Line(field, Cp1252ToUtf16(value)); }
void Hex32(const char* field, uint32_t v) {
  char buf[16];
  snprintf(buf, sizeof buf, "0x%08X", v);
  Line(field, std::string(buf));
}

std::string Guid(const std::string& b) {
  auto at = [&](size_t k) { return static_cast<unsigned>(static_cast<uint8_t>(b[k])); };
  char buf[48];
  snprintf(buf, sizeof buf, "{%02X%02X%02X%02X-%02X%02X-%02X%02X-%02X%02X-%02X%02X%02X%02X%02X%02X}", at(3), at(2),
           at(1), at(0), at(5), at(4), at(7), at(6), at(8), at(9), at(10), at(11), at(12), at(13), at(14), at(15));
  return buf;
}

bool EndsWithUrl(const std::string& path) {
  if (path.size() < 4) return false;
  std::string end = path.substr(path.size() - 4);
  for (char& c : end) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
  return end == ".url";
}

int PrintRead(const std::string& path, const std::string& bytes) {
  std::optional<lw::LinkProperties> read =
      EndsWithUrl(path) ? lw::lnk::ReadInternetShortcut(bytes) : lw::lnk::ReadShellLink(bytes);
  if (!read) {
    fprintf(stderr, "lnkdump: %s: not a readable link\n", path.c_str());
    return 2;
  }
  char hot[8];
  snprintf(hot, sizeof hot, "0x%04X", read->hotkey);
  Line("target", read->target);
  Line("arguments", read->arguments);
  Line("working_directory", read->working_directory);
  Line("description", read->description);
  Line("icon_path", read->icon_path);
  Line("icon_index", std::to_string(read->icon_index));
  Line("show_command", std::to_string(read->show_command));
  Line("hotkey", std::string(hot));
  Line("run_as_admin", read->run_as_admin ? "1" : "0");
  Line("app_user_model_id", read->app_user_model_id);
  Line("prevent_pinning", read->prevent_pinning ? "1" : "0");
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  bool read_mode = argc == 3 && std::string(argv[1]) == "--read";
  if (argc != 2 && !read_mode) {
    fprintf(stderr, "usage: lnkdump [--read] FILE\n");
    return 1;
  }
  const char* file = argv[argc - 1];
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    fprintf(stderr, "lnkdump: cannot read %s\n", file);
    return 1;
  }
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (read_mode) return PrintRead(file, bytes);
  std::string error;
  auto parsed = lw::lnk::ParseShellLink(bytes, &error);
  if (!parsed) {
    fprintf(stderr, "lnkdump: %s: %s\n", argv[1], error.c_str());
    return 2;
  }
  const lw::lnk::ParsedShellLink& p = *parsed;
  Hex32("link_flags", p.link_flags);
  Hex32("file_attributes", p.file_attributes);
  Line("icon_index", std::to_string(p.icon_index));
  Line("show_command", std::to_string(p.show_command));
  char hot[8];
  snprintf(hot, sizeof hot, "0x%04X", p.hotkey);
  Line("hotkey", std::string(hot));
  if (p.id_list_offset) {
    Line("idlist_size", std::to_string(p.id_list_size));
    for (const auto& item : p.items) {
      char head[32];
      snprintf(head, sizeof head, "0x%02X %u ", item.type, item.size);
      std::string name;
      if (item.has_extension) {
        name = Utf16ToUtf8(item.long_name);
      } else if ((item.type & 0x70) == 0x30) {
        name = Utf16ToUtf8(Cp1252ToUtf16(item.primary_name));
      } else if ((item.type & 0x70) == 0x20 && item.data.size() >= 4) {
        name = item.data.substr(1, 3);  // the volume's "C:"
      }
      Line("idlist_item", head + name);
    }
    if (!p.id_list_path.empty()) Line("idlist_path", p.id_list_path);
  }
  std::u16string target;
  if (p.link_info_offset) {
    Hex32("linkinfo_flags", p.link_info_flags);
    Hex32("linkinfo_header_size", p.link_info_header_size);
    if (p.link_info_flags & 1) {
      Line("drive_type", std::to_string(p.drive_type));
      Hex32("drive_serial", p.drive_serial);
      Line("volume_label", p.volume_label);
      Ansi("local_base_path", p.local_base_path);
      if (p.local_base_path_unicode) Line("local_base_path_unicode", *p.local_base_path_unicode);
      target = p.local_base_path_unicode ? *p.local_base_path_unicode : Cp1252ToUtf16(p.local_base_path);
    }
    if (p.link_info_flags & 2) {
      Ansi("net_name", p.net_name);
      if (p.net_name_unicode) Line("net_name_unicode", *p.net_name_unicode);
      Hex32("network_provider", p.network_provider);
      if (p.network_link_flags & 1) Ansi("device_name", p.device_name);
      std::u16string net = p.net_name_unicode ? *p.net_name_unicode : Cp1252ToUtf16(p.net_name);
      std::u16string suffix =
          p.common_path_suffix_unicode ? *p.common_path_suffix_unicode : Cp1252ToUtf16(p.common_path_suffix);
      target = suffix.empty() ? net : net + u"\\" + suffix;
    }
    Ansi("common_path_suffix", p.common_path_suffix);
    if (p.common_path_suffix_unicode) Line("common_path_suffix_unicode", *p.common_path_suffix_unicode);
  }
  if (target.empty()) target = p.id_list_path;
  if (p.env_target_unicode && !p.env_target_unicode->empty()) target = *p.env_target_unicode;
  if (!target.empty()) Line("target", target);
  if (p.name) Line("description", *p.name);
  if (p.relative_path) Line("relative_path", *p.relative_path);
  if (p.working_dir) Line("working_directory", *p.working_dir);
  if (p.arguments) Line("arguments", *p.arguments);
  if (p.icon_location) Line("icon_location", *p.icon_location);
  for (const auto& block : p.blocks) {
    char buf[32];
    snprintf(buf, sizeof buf, "0x%08X %u", block.signature, block.size);
    Line("extra_block", std::string(buf));
  }
  if (p.env_target_ansi) Ansi("env_target_ansi", *p.env_target_ansi);
  if (p.env_target_unicode) Line("env_target_unicode", *p.env_target_unicode);
  if (p.icon_env_target_ansi) Ansi("icon_env_target_ansi", *p.icon_env_target_ansi);
  if (p.icon_env_target_unicode) Line("icon_env_target_unicode", *p.icon_env_target_unicode);
  for (const auto& prop : p.properties) {
    char head[80];
    snprintf(head, sizeof head, "%s %u 0x%04X", Guid(prop.format_id).c_str(), prop.id, prop.type);
    std::string value = prop.type == 0x1F ? " " + Utf16ToUtf8(prop.text) : prop.type == 0x0B ? (prop.flag ? " 1" : " 0") : "";
    Line("property", head + value);
  }
  Line("size", std::to_string(bytes.size()));
  return 0;
}
