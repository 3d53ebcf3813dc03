#include "lnk/shell_link_encoder.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <vector>

#include "lnk/link_target.h"
#include "lnk/shell_link_format.h"
#include "lnk/text_codec.h"

namespace lw::lnk {
namespace {

// Little-endian byte sink with back-patching of sizes. Numbers and texts go
// in whole, not a byte at a time: a link is a few hundred bytes, and the
// writer is on the path of every shortcut of a bulk job.
class ByteWriter {
 public:
  // Room for a typical link up front, so that it is never moved as it grows.
  explicit ByteWriter(size_t expected = 1024) { out_.reserve(expected); }
  void U8(uint8_t v) { out_.push_back(static_cast<char>(v)); }
  void U16(uint16_t v) {
    const char b[2] = {static_cast<char>(v), static_cast<char>(v >> 8)};
    out_.append(b, 2);
  }
  void U32(uint32_t v) {
    const char b[4] = {static_cast<char>(v), static_cast<char>(v >> 8), static_cast<char>(v >> 16),
                       static_cast<char>(v >> 24)};
    out_.append(b, 4);
  }
  void Zeros(size_t n) { out_.append(n, '\0'); }
  void Bytes(const uint8_t* p, size_t n) { out_.append(reinterpret_cast<const char*>(p), n); }
  void Bytes(const std::string& s) { out_.append(s); }
  void CString(const std::string& s) {  // 8-bit text and its NUL
    out_.append(s);
    U8(0);
  }
  void Units(std::u16string_view s) {  // UTF-16 text, no NUL
    const size_t at = out_.size();
    out_.resize(at + 2 * s.size());
    char* p = out_.data() + at;
    for (char16_t u : s) {
      *p++ = static_cast<char>(u);
      *p++ = static_cast<char>(u >> 8);
    }
  }
  void WString(std::u16string_view s) {  // UTF-16 text and its NUL
    Units(s);
    U16(0);
  }
  void PatchU16(size_t at, uint16_t v) {
    out_[at] = static_cast<char>(v);
    out_[at + 1] = static_cast<char>(v >> 8);
  }
  void PatchU32(size_t at, uint32_t v) {
    PatchU16(at, static_cast<uint16_t>(v));
    PatchU16(at + 2, static_cast<uint16_t>(v >> 16));
  }
  size_t Size() const { return out_.size(); }
  std::string& Out() { return out_; }

 private:
  std::string out_;
};

constexpr size_t kMaxEnvironmentUnits = kEnvironmentUnicodeUnits - 1;  // room for the NUL

// One file-entry shell item with its version-3 BEEF0004 extension. False
// when the item would not fit its 16-bit size (a name of tens of thousands
// of characters); the caller then leaves the ID list out.
bool WriteFileEntryItem(ByteWriter& w, const std::u16string& name, bool folder) {
  size_t start = w.Size();
  w.U16(0);  // size, patched below
  w.U8(folder ? kItemFolder : kItemFile);
  w.U8(0);
  w.U32(0);  // file size: unknown here
  w.U32(0);  // last write (FAT): unknown here
  w.U16(static_cast<uint16_t>(folder ? kAttributeDirectory : kAttributeArchive));
  // The primary name is nominally the 8.3 name, which only the target's own
  // volume knows; readers take the long name from the extension.
  w.CString(Utf16ToCp1252(name));
  if ((w.Size() - start) % 2 != 0) w.U8(0);
  size_t ext = w.Size();
  w.U16(0);  // extension size, patched below
  w.U16(3);  // version 3 (the XP layout)
  w.U32(kFileEntryExtensionSignature);
  w.U32(0);     // creation (FAT)
  w.U32(0);     // last access (FAT)
  w.U16(0x14);  // offset of the long name in a version-3 extension
  w.U16(0);     // no localized name
  w.WString(name);
  w.U16(static_cast<uint16_t>(ext - start));  // where the extension starts
  if (w.Size() - start > 0xFFFF) return false;
  w.PatchU16(ext, static_cast<uint16_t>(w.Size() - ext));
  w.PatchU16(start, static_cast<uint16_t>(w.Size() - start));
  return true;
}

// The ID list items (without IDListSize); empty when they do not fit the
// format's 16-bit sizes.
std::string IdListItems(const LinkTarget& t) {
  ByteWriter w(512);
  w.U16(kRootItemSize);
  w.U8(kItemRoot);
  w.U8(0x50);  // sort index of My Computer
  w.Bytes(kMyComputerClsid, 16);
  w.U16(kVolumeItemSize);
  w.U8(kItemVolume);
  w.U8(static_cast<uint8_t>(t.path[0]));
  w.U8(':');
  w.U8('\\');
  w.Zeros(kVolumeItemSize - 6);
  for (size_t k = 0; k < t.parts.size(); ++k) {
    bool last = k + 1 == t.parts.size();
    if (!WriteFileEntryItem(w, t.parts[k], !last || t.folder)) return std::string();
  }
  w.U16(0);  // TerminalID
  if (w.Size() > 0xFFFF) return std::string();
  return w.Out();
}

void WriteLocalLinkInfo(ByteWriter& w, const LinkTarget& t) {
  bool unicode = !IsPlainAscii(t.path);
  uint32_t header = unicode ? kLinkInfoHeaderSizeUnicode : kLinkInfoHeaderSize;
  size_t start = w.Size();
  w.U32(0);  // LinkInfoSize, patched
  w.U32(header);
  w.U32(kVolumeIdAndLocalBasePath);
  size_t offsets = w.Size();
  w.Zeros(header - 12);  // the offsets, patched as the parts are written
  auto here = [&] { return static_cast<uint32_t>(w.Size() - start); };
  w.PatchU32(offsets + 0, here());  // VolumeIDOffset
  w.U32(0x11);                      // VolumeIDSize
  w.U32(kDriveFixed);
  w.U32(0);     // DriveSerialNumber: unknown
  w.U32(0x10);  // VolumeLabelOffset
  w.U8(0);      // empty label
  w.PatchU32(offsets + 4, here());  // LocalBasePathOffset
  w.CString(Utf16ToCp1252(t.path));
  // CommonNetworkRelativeLinkOffset stays 0.
  w.PatchU32(offsets + 12, here());  // CommonPathSuffixOffset
  w.U8(0);
  if (unicode) {
    w.PatchU32(offsets + 16, here());  // LocalBasePathOffsetUnicode
    w.WString(t.path);
    w.PatchU32(offsets + 20, here());  // CommonPathSuffixOffsetUnicode
    w.U16(0);
  }
  w.PatchU32(start, here());
}

void WriteNetworkLinkInfo(ByteWriter& w, const LinkTarget& t) {
  bool unicode = !IsPlainAscii(t.net_name) || !IsPlainAscii(t.suffix);
  uint32_t header = unicode ? kLinkInfoHeaderSizeUnicode : kLinkInfoHeaderSize;
  size_t start = w.Size();
  auto here = [&] { return static_cast<uint32_t>(w.Size() - start); };
  w.U32(0);
  w.U32(header);
  w.U32(kCommonNetworkRelativeLinkAndPathSuffix);
  size_t offsets = w.Size();
  w.Zeros(header - 12);
  // VolumeIDOffset and LocalBasePathOffset stay 0.
  w.PatchU32(offsets + 8, here());  // CommonNetworkRelativeLinkOffset
  size_t link = w.Size();
  w.U32(0);  // CommonNetworkRelativeSize, patched
  w.U32(kValidNetType);
  w.U32(unicode ? 0x1C : 0x14);  // NetNameOffset: above 0x14 the Unicode offsets follow
  w.U32(0);                      // DeviceNameOffset: no mapped drive
  w.U32(kNetLanman);
  if (unicode) {
    w.U32(0);  // NetNameOffsetUnicode, patched
    w.U32(0);  // DeviceNameOffsetUnicode: none
  }
  w.CString(Utf16ToCp1252(t.net_name));
  if (unicode) {
    w.PatchU32(link + 0x14, static_cast<uint32_t>(w.Size() - link));
    w.WString(t.net_name);
  }
  w.PatchU32(link, static_cast<uint32_t>(w.Size() - link));
  w.PatchU32(offsets + 12, here());  // CommonPathSuffixOffset
  w.CString(Utf16ToCp1252(t.suffix));
  if (unicode) {
    // LocalBasePathOffsetUnicode stays 0: there is no local path.
    w.PatchU32(offsets + 20, here());
    w.WString(t.suffix);
  }
  w.PatchU32(start, here());
}

void WriteStringData(ByteWriter& w, std::u16string_view s) {
  // The count is 16 bits; a longer text is cut, never in a surrogate pair.
  if (s.size() > 0xFFFF) {
    size_t n = 0xFFFF;
    if (s[n - 1] >= 0xD800 && s[n - 1] <= 0xDBFF) --n;
    s = s.substr(0, n);
  }
  w.U16(static_cast<uint16_t>(s.size()));
  w.Units(s);
}

// An environment-variables or icon-environment block: the text in both the
// 8-bit and the UTF-16 field, NUL-padded. The caller checks that it fits.
void WriteEnvironmentBlock(ByteWriter& w, uint32_t signature, const std::u16string& text) {
  w.U32(kEnvironmentBlockSize);
  w.U32(signature);
  std::string ansi = Utf16ToCp1252(text);
  w.Bytes(ansi);
  w.Zeros(kEnvironmentAnsiBytes - ansi.size());
  w.Units(text);
  w.Zeros(2 * (kEnvironmentUnicodeUnits - text.size()));
}

// The property store block: one serialized property storage for the
// System.AppUserModel format, its values in the order of their ids, each an
// integer-named value holding a typed property value.
void WritePropertyStoreBlock(ByteWriter& w, const std::u16string& app_id, bool prevent_pinning) {
  size_t block = w.Size();
  w.U32(0);  // BlockSize, patched
  w.U32(kPropertyStoreBlockSignature);
  size_t storage = w.Size();
  w.U32(0);  // Storage Size, patched
  w.U32(kPropertyStorageVersion);
  w.Bytes(kAppUserModelFormatId, 16);
  if (!app_id.empty()) {
    size_t value = w.Size();
    w.U32(0);  // Value Size, patched
    w.U32(kPidAppUserModelId);
    w.U8(0);  // reserved
    w.U16(kVtLpwstr);
    w.U16(0);  // padding
    w.U32(static_cast<uint32_t>(app_id.size() + 1));  // characters, the NUL included
    w.WString(app_id);
    if ((app_id.size() + 1) % 2 != 0) w.U16(0);  // the characters padded to 4 bytes
    w.PatchU32(value, static_cast<uint32_t>(w.Size() - value));
  }
  if (prevent_pinning) {
    size_t value = w.Size();
    w.U32(0);
    w.U32(kPidPreventPinning);
    w.U8(0);
    w.U16(kVtBool);
    w.U16(0);
    w.U16(0xFFFF);  // VARIANT_TRUE
    w.U16(0);       // padded to 4 bytes
    w.PatchU32(value, static_cast<uint32_t>(w.Size() - value));
  }
  w.U32(0);  // the last value
  w.PatchU32(storage, static_cast<uint32_t>(w.Size() - storage));
  w.U32(0);  // the last storage
  w.PatchU32(block, static_cast<uint32_t>(w.Size() - block));
}

}  // namespace

int32_t FileShowCommand(int32_t show_command) {
  switch (show_command) {
    case kShowNormal:
    case kShowMaximized:
    case kShowMinNoActive:
      return show_command;
    case 2:  // SW_SHOWMINIMIZED
      return kShowMinNoActive;
    default:
      return kShowNormal;
  }
}

std::string EncodeShellLink(const LinkProperties& props) {
  // The target is a path, which ends at its first zero character as it does
  // for the shell's SetPath; a zero inside a shell item's name would make
  // the item unreadable.
  std::u16string raw_target = DecodeRecordText(props.target.substr(0, props.target.find('\0')));
  // A quoted target names the same file as the bare one.
  if (raw_target.size() >= 2 && raw_target.front() == u'"' && raw_target.back() == u'"') {
    raw_target = raw_target.substr(1, raw_target.size() - 2);
  }
  std::u16string description = DecodeRecordText(props.description);
  std::u16string working_dir = DecodeRecordText(props.working_directory);
  std::u16string arguments = DecodeRecordText(props.arguments);
  std::u16string icon = DecodeRecordText(props.icon_path);
  // An identifier is a C string for the shell's property store too.
  std::u16string app_id = DecodeRecordText(props.app_user_model_id);
  app_id.resize(std::min(app_id.size(), app_id.find(u'\0')));

  // What the ID list and LinkInfo describe, and what the environment block holds.
  std::optional<std::u16string> env_target;
  LinkTarget target;
  if (HoldsVariable(raw_target) && raw_target.size() <= kMaxEnvironmentUnits) {
    env_target = raw_target;
    std::optional<std::u16string> expanded = ExpandStandardVariables(raw_target);
    if (expanded) {
      target = ClassifyTarget(*expanded);
      if (target.kind != LinkTarget::kDrive && target.kind != LinkTarget::kUnc) target = LinkTarget();
    }
  } else {
    target = ClassifyTarget(std::move(raw_target));  // not needed after this
    if (target.kind == LinkTarget::kUnc && target.path.size() <= kMaxEnvironmentUnits) {
      env_target = target.path;
    }
  }

  std::string id_list;
  if (target.kind == LinkTarget::kDrive) id_list = IdListItems(target);
  bool has_link_info = target.kind == LinkTarget::kDrive || target.kind == LinkTarget::kUnc;
  std::u16string relative = target.kind == LinkTarget::kRelative ? target.path : std::u16string();
  bool icon_env = HoldsVariable(icon) && icon.size() <= kMaxEnvironmentUnits;

  uint32_t flags = kIsUnicode;
  if (!id_list.empty()) flags |= kHasLinkTargetIdList;
  if (has_link_info) flags |= kHasLinkInfo;
  if (!description.empty()) flags |= kHasName;
  if (!relative.empty()) flags |= kHasRelativePath;
  if (!working_dir.empty()) flags |= kHasWorkingDir;
  if (!arguments.empty()) flags |= kHasArguments;
  if (!icon.empty()) flags |= kHasIconLocation;
  if (env_target) flags |= kHasExpString;
  if (icon_env) flags |= kHasExpIcon;
  if (props.run_as_admin) flags |= kRunAsUser;

  uint32_t attributes = 0;
  if (target.kind != LinkTarget::kNone || env_target) {
    attributes = target.folder ? kAttributeDirectory : kAttributeArchive;
  }

  ByteWriter w;
  w.U32(kHeaderSize);
  w.Bytes(kLinkClsid, 16);
  w.U32(flags);
  w.U32(attributes);
  w.Zeros(3 * 8);  // creation, access and write times: unknown
  w.U32(0);        // file size: unknown
  w.U32(static_cast<uint32_t>(props.icon_index));
  w.U32(static_cast<uint32_t>(FileShowCommand(props.show_command)));
  w.U16(props.hotkey);
  w.Zeros(2 + 4 + 4);  // reserved

  if (!id_list.empty()) {
    w.U16(static_cast<uint16_t>(id_list.size()));
    w.Bytes(id_list);
  }
  if (target.kind == LinkTarget::kDrive) WriteLocalLinkInfo(w, target);
  if (target.kind == LinkTarget::kUnc) WriteNetworkLinkInfo(w, target);

  if (flags & kHasName) WriteStringData(w, description);
  if (flags & kHasRelativePath) WriteStringData(w, relative);
  if (flags & kHasWorkingDir) WriteStringData(w, working_dir);
  if (flags & kHasArguments) WriteStringData(w, arguments);
  if (flags & kHasIconLocation) WriteStringData(w, icon);

  if (env_target) WriteEnvironmentBlock(w, kEnvironmentBlockSignature, *env_target);
  if (icon_env) WriteEnvironmentBlock(w, kIconEnvironmentBlockSignature, icon);
  if (!app_id.empty() || props.prevent_pinning) WritePropertyStoreBlock(w, app_id, props.prevent_pinning);
  w.U32(0);  // TerminalBlock
  return std::move(w.Out());
}

}  // namespace lw::lnk
