#include "lnk/shell_link_read.h"

#include <cstring>
#include <string>

#include "common/text_codec.h"
#include "lnk/link_target.h"
#include "lnk/shell_link_encoder.h"
#include "lnk/shell_link_format.h"
#include "lnk/shell_link_parse.h"
#include "lnk/shell_object.h"

namespace lw::lnk {
namespace {

// A text up to its first NUL: what the shell's getters return, and what
// drops the NUL the Windows shell's and Wine's writers count in StringData.
std::u16string UpToNul(std::u16string_view text) { return std::u16string(text.substr(0, text.find(u'\0'))); }

std::string Text(const std::optional<std::u16string>& stored) {
  return stored ? Utf16ToUtf8(UpToNul(*stored)) : std::string();
}

// An environment block's text: the UTF-16 half, or the 8-bit one when a
// writer left the UTF-16 half empty.
std::u16string BlockText(const std::optional<std::string>& ansi, const std::optional<std::u16string>& wide,
                         const CodePageDecoder& legacy) {
  if (wide && !wide->empty()) return *wide;
  return ansi ? legacy(*ansi) : std::u16string();
}

// LinkInfo's path; `eight_bit` tells whether any part of it came from the
// 8-bit fields.
std::u16string LinkInfoPath(const ParsedShellLink& p, const CodePageDecoder& legacy, bool& eight_bit) {
  eight_bit = false;
  if (!p.link_info_offset) return u"";
  const bool suffix_8bit = !p.common_path_suffix_unicode;
  std::u16string suffix = suffix_8bit ? legacy(p.common_path_suffix) : *p.common_path_suffix_unicode;
  if (p.link_info_flags & kVolumeIdAndLocalBasePath) {
    const bool base_8bit = !p.local_base_path_unicode;
    std::u16string base = base_8bit ? legacy(p.local_base_path) : *p.local_base_path_unicode;
    eight_bit = base_8bit || (suffix_8bit && !suffix.empty());
    if (!base.empty()) return base + suffix;
  }
  if (p.link_info_flags & kCommonNetworkRelativeLinkAndPathSuffix) {
    const bool net_8bit = !p.net_name_unicode;
    std::u16string net = net_8bit ? legacy(p.net_name) : *p.net_name_unicode;
    eight_bit = net_8bit || (suffix_8bit && !suffix.empty());
    if (!net.empty()) return suffix.empty() ? net : net + u"\\" + suffix;
  }
  eight_bit = false;
  return u"";
}

// True when `wide` is `narrow` with the characters restored that 8-bit text
// could not carry: the writer put "?" or a look-alike ("e" for "é") in their
// place, one for one. The two have the same length, differ somewhere, and
// wherever they differ `wide` holds a character beyond ASCII.
bool RestoresLostCharacters(std::u16string_view narrow, std::u16string_view wide) {
  if (narrow.size() != wide.size() || narrow == wide) return false;
  for (size_t i = 0; i < narrow.size(); ++i) {
    if (narrow[i] != wide[i] && wide[i] < 0x80) return false;
  }
  return true;
}

std::u16string IdListTarget(const ParsedShellLink& p, bool folder_attribute) {
  uint8_t last = p.items.back().type;
  bool folder_item = (last & 0x70) == 0x30 && (last & 0x03) == 0x01;
  return CanonicalTarget(p.id_list_path, folder_attribute || folder_item);
}

std::u16string ReadTarget(const ParsedShellLink& p, const CodePageDecoder& legacy) {
  bool folder_attribute = p.file_attributes & kAttributeDirectory;
  if (p.link_flags & kHasExpString) {
    std::u16string env = BlockText(p.env_target_ansi, p.env_target_unicode, legacy);
    if (!env.empty()) return CanonicalTarget(env, folder_attribute);
  }
  bool eight_bit = false;
  std::u16string info = LinkInfoPath(p, legacy, eight_bit);
  if (!info.empty()) {
    // Characters the writer's code page lacked are lost from 8-bit text;
    // the long names of the ID list still have them.
    if (eight_bit && RestoresLostCharacters(info, p.id_list_path)) return IdListTarget(p, folder_attribute);
    return CanonicalTarget(info, folder_attribute);
  }
  if (!p.id_list_path.empty()) return IdListTarget(p, folder_attribute);
  // A shell object: an ID list of one root item, whatever its sort index
  // (Windows writes the object's own, Wine's shell 0) and whatever follows
  // the class id in a longer item.
  if (p.items.size() == 1 && p.items[0].type == kItemRoot && p.items[0].data.size() >= 18) {
    ClassId clsid;
    std::memcpy(clsid.data(), p.items[0].data.data() + 2, clsid.size());
    const std::string text = ShellObjectTarget(clsid);
    return std::u16string(text.begin(), text.end());
  }
  if (p.relative_path) return CanonicalTarget(UpToNul(*p.relative_path), folder_attribute);
  return u"";
}

}  // namespace

namespace {

std::optional<LinkProperties> ReadStructures(std::string_view bytes, const CodePageDecoder& legacy) {
  std::optional<ParsedShellLink> parsed = ParseShellLinkStructure(bytes, nullptr, legacy);
  if (!parsed) return std::nullopt;
  const ParsedShellLink& p = *parsed;
  LinkProperties props;
  props.target = Utf16ToUtf8(UpToNul(ReadTarget(p, legacy)));
  props.arguments = Text(p.arguments);
  props.working_directory = Text(p.working_dir);
  props.description = Text(p.name);
  props.icon_path = Text(p.icon_location);
  if (p.link_flags & kHasExpIcon) {
    std::u16string icon = BlockText(p.icon_env_target_ansi, p.icon_env_target_unicode, legacy);
    if (!icon.empty()) props.icon_path = Utf16ToUtf8(icon);
  }
  props.icon_index = p.icon_index;
  props.hotkey = p.hotkey;
  props.show_command = FileShowCommand(static_cast<int32_t>(p.show_command));
  props.run_as_admin = p.link_flags & kRunAsUser;
  for (const StoredProperty& prop : p.properties) {
    if (std::memcmp(prop.format_id.data(), kAppUserModelFormatId, 16) != 0) continue;
    if (prop.id == kPidAppUserModelId && prop.type == kVtLpwstr) props.app_user_model_id = Utf16ToUtf8(prop.text);
    if (prop.id == kPidPreventPinning && prop.type == kVtBool) props.prevent_pinning = prop.flag;
  }
  return props;
}

}  // namespace

std::optional<LinkProperties> ReadShellLink(std::string_view bytes, const CodePageDecoder& legacy) {
  std::optional<LinkProperties> props = ReadStructures(bytes, legacy);
  if (!props) return props;
  // What a read answers is what writing it would keep, so that comparing and
  // exporting agree with the file: a few odd targets (quotes on quotes,
  // variables at the environment block's length, a long-path prefix before a
  // share named "?") settle only after being written once more. Our encoder
  // writes Unicode, so its own links read the same through any code page.
  for (int round = 0; round < 4; ++round) {
    std::optional<LinkProperties> again = ReadStructures(EncodeShellLink(*props), legacy);
    if (!again || *again == *props) break;
    props = std::move(again);
  }
  return props;
}

bool HasShellLinkHeader(std::string_view bytes) {
  if (bytes.size() < 20) return false;
  uint32_t size = static_cast<uint8_t>(bytes[0]) | (static_cast<uint8_t>(bytes[1]) << 8) |
                  (static_cast<uint8_t>(bytes[2]) << 16) | (static_cast<uint32_t>(static_cast<uint8_t>(bytes[3])) << 24);
  return size == kHeaderSize && std::memcmp(bytes.data() + 4, kLinkClsid, 16) == 0;
}

}  // namespace lw::lnk
