#include "lnk/shell_link_encoder.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string_view>

#include "common/text_codec.h"
#include "lnk/link_target.h"
#include "lnk/shell_link_format.h"
#include "lnk/shell_object.h"

namespace lw::lnk {
namespace {

// A text as the link holds it, in UTF-16 units, without a copy: either a
// record's plain ASCII bytes, each byte being its own unit and its own
// Windows-1252 byte (the usual case, which then needs no converting), or
// UTF-16 decoded elsewhere. A view: what it points to must outlive it.
class LinkText {
 public:
  LinkText() = default;
  explicit LinkText(std::string_view ascii) : ascii_(ascii), size_(ascii.size()), is_ascii_(true) {}
  explicit LinkText(std::u16string_view wide) : wide_(wide), size_(wide.size()) {}

  size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  char16_t operator[](size_t i) const {
    return is_ascii_ ? static_cast<char16_t>(static_cast<uint8_t>(ascii_[i])) : wide_[i];
  }
  LinkText substr(size_t pos, size_t n = std::u16string_view::npos) const {
    return is_ascii_ ? LinkText(ascii_.substr(pos, n)) : LinkText(wide_.substr(pos, n));
  }
  size_t find(char16_t unit) const {  // `unit` below 0x80
    return is_ascii_ ? ascii_.find(static_cast<char>(unit)) : wide_.find(unit);
  }
  // Calls `f` with the text as a std::string_view of ASCII bytes or as a
  // std::u16string_view, for the functions that take either.
  template <class F>
  decltype(auto) Visit(F&& f) const {
    return is_ascii_ ? f(ascii_) : f(wide_);
  }

 private:
  std::string_view ascii_;
  std::u16string_view wide_;
  size_t size_ = 0;
  bool is_ascii_ = false;
};

// A record's 8-bit text as the link holds it: plain ASCII borrowed as it is
// (when `ascii_shortcut`), anything else decoded into `storage`.
LinkText RecordText(std::string_view record, bool ascii_shortcut, std::u16string& storage) {
  if (ascii_shortcut && IsPlainAscii(record)) return LinkText(record);
  storage = DecodeRecordText(record);
  return LinkText(std::u16string_view(storage));
}

// Little-endian byte sink with back-patching of sizes. Everything is written
// through a pointer into a buffer sized ahead, not appended to a string a
// piece at a time: a link is a few hundred bytes in tens of small fields, and
// the writer is on the path of every shortcut of a bulk job.
class ByteWriter {
 public:
  // Room for a typical link up front, so that it is rarely moved as it grows.
  explicit ByteWriter(size_t expected = 1024) : out_(expected, '\0') {}
  void U8(uint8_t v) { *Grow(1) = static_cast<char>(v); }
  void U16(uint16_t v) { Put16(Grow(2), v); }
  void U32(uint32_t v) { Put32(Grow(4), v); }
  void Zeros(size_t n) { std::memset(Grow(n), 0, n); }
  void Bytes(const uint8_t* p, size_t n) { std::memcpy(Grow(n), p, n); }
  // Text in the legacy 8-bit fields: Windows-1252 bytes, no NUL. Returns the
  // number of bytes, which is the number of units but for surrogate pairs.
  size_t Ansi(std::string_view ascii) {
    std::memcpy(Grow(ascii.size()), ascii.data(), ascii.size());
    return ascii.size();
  }
  size_t Ansi(std::u16string_view s) {
    // Room for a byte per unit; a pair takes one, and the rest is given back.
    const size_t n = Utf16ToCp1252(s, Grow(s.size()));
    size_ -= s.size() - n;
    return n;
  }
  size_t Ansi(const LinkText& s) {
    return s.Visit([this](auto text) { return Ansi(text); });
  }
  void CString(const LinkText& s) {  // 8-bit text and its NUL
    Ansi(s);
    U8(0);
  }
  // UTF-16 text, no NUL.
  void Units(std::string_view ascii) {
    char* p = Grow(2 * ascii.size());
    for (char c : ascii) {
      *p++ = c;
      *p++ = '\0';
    }
  }
  void Units(std::u16string_view s) {
    char* p = Grow(2 * s.size());
    if constexpr (std::endian::native == std::endian::little) {
      std::memcpy(p, s.data(), 2 * s.size());  // already in the file's byte order
    } else {
      for (char16_t u : s) Put16(p, u), p += 2;
    }
  }
  void Units(const LinkText& s) {
    s.Visit([this](auto text) { Units(text); });
  }
  void WString(const LinkText& s) {  // UTF-16 text and its NUL
    Units(s);
    U16(0);
  }
  void PatchU16(size_t at, uint16_t v) { Put16(out_.data() + at, v); }
  void PatchU32(size_t at, uint32_t v) { Put32(out_.data() + at, v); }
  size_t Size() const { return size_; }
  // Drops what was written from `at` on.
  void Truncate(size_t at) { size_ = at; }
  std::string Take() && {
    out_.resize(size_);
    return std::move(out_);
  }

 private:
  static void Put16(char* p, uint16_t v) {
    p[0] = static_cast<char>(v);
    p[1] = static_cast<char>(v >> 8);
  }
  static void Put32(char* p, uint32_t v) {
    Put16(p, static_cast<uint16_t>(v));
    Put16(p + 2, static_cast<uint16_t>(v >> 16));
  }
  // The next `n` bytes to write. Small enough to be inlined into every
  // write; the rare growing is a call of its own.
  char* Grow(size_t n) {
    if (out_.size() - size_ < n) MakeRoom(n);
    char* p = out_.data() + size_;
    size_ += n;
    return p;
  }
  void MakeRoom(size_t n) { out_.resize(std::max(2 * out_.size(), size_ + n)); }

  std::string out_;  // its size is the room; the bytes written are the first size_
  size_t size_ = 0;
};

constexpr size_t kMaxEnvironmentUnits = kEnvironmentUnicodeUnits - 1;  // room for the NUL

// One file-entry shell item with its version-3 BEEF0004 extension. False
// when the item would not fit its 16-bit size (a name of tens of thousands
// of characters); the caller then leaves the ID list out.
bool WriteFileEntryItem(ByteWriter& w, std::u16string_view name, bool folder) {
  size_t start = w.Size();
  w.U16(0);  // size, patched below
  w.U8(folder ? kItemFolder : kItemFile);
  w.U8(0);
  w.U32(0);  // file size: unknown here
  w.U32(0);  // last write (FAT): unknown here
  w.U16(static_cast<uint16_t>(folder ? kAttributeDirectory : kAttributeArchive));
  // The primary name is nominally the 8.3 name, which only the target's own
  // volume knows; readers take the long name from the extension.
  w.CString(LinkText(name));
  if ((w.Size() - start) % 2 != 0) w.U8(0);
  size_t ext = w.Size();
  w.U16(0);  // extension size, patched below
  w.U16(3);  // version 3 (the XP layout)
  w.U32(kFileEntryExtensionSignature);
  w.U32(0);     // creation (FAT)
  w.U32(0);     // last access (FAT)
  w.U16(0x14);  // offset of the long name in a version-3 extension
  w.U16(0);     // no localized name
  w.WString(LinkText(name));
  w.U16(static_cast<uint16_t>(ext - start));  // where the extension starts
  if (w.Size() - start > 0xFFFF) return false;
  w.PatchU16(ext, static_cast<uint16_t>(w.Size() - ext));
  w.PatchU16(start, static_cast<uint16_t>(w.Size() - start));
  return true;
}

// The target ID list of a drive target: IDListSize and the items. False,
// with nothing written, when it does not fit the format's 16-bit sizes.
bool WriteIdList(ByteWriter& w, const LinkTarget& t) {
  const size_t start = w.Size();
  w.U16(0);  // IDListSize, patched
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
  // An item per part of "C:\a\b", read off the path: no part is empty or
  // holds a "\".
  std::u16string_view rest = std::u16string_view(t.path).substr(3);
  while (!rest.empty()) {
    const size_t end = rest.find(u'\\');
    const bool last = end == std::u16string_view::npos;
    if (!WriteFileEntryItem(w, rest.substr(0, end), !last || t.folder)) {
      w.Truncate(start);
      return false;
    }
    rest = last ? std::u16string_view() : rest.substr(end + 1);
  }
  w.U16(0);  // TerminalID
  const size_t items = w.Size() - start - 2;
  if (items > 0xFFFF) {
    w.Truncate(start);
    return false;
  }
  w.PatchU16(start, static_cast<uint16_t>(items));
  return true;
}

// The target ID list of a link to a shell object: one root item (class
// 0x1F, the object's sort index, its class id) and the terminal ID. The sort
// index is the one Windows writes (lnk/shell_object.cc); a class this system
// does not know gets 0, as Wine's shell gives every root item.
void WriteShellObjectIdList(ByteWriter& w, const ClassId& clsid) {
  const ShellObject* known = FindShellObject(clsid);
  w.U16(kRootItemSize + 2);  // IDListSize: the item and the terminal ID
  w.U16(kRootItemSize);
  w.U8(kItemRoot);
  w.U8(known != nullptr ? known->sort_index : 0);
  w.Bytes(clsid.data(), clsid.size());
  w.U16(0);  // TerminalID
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
  w.CString(LinkText(t.path));
  // CommonNetworkRelativeLinkOffset stays 0.
  w.PatchU32(offsets + 12, here());  // CommonPathSuffixOffset
  w.U8(0);
  if (unicode) {
    w.PatchU32(offsets + 16, here());  // LocalBasePathOffsetUnicode
    w.WString(LinkText(t.path));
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
  w.CString(LinkText(t.net_name));
  if (unicode) {
    w.PatchU32(link + 0x14, static_cast<uint32_t>(w.Size() - link));
    w.WString(LinkText(t.net_name));
  }
  w.PatchU32(link, static_cast<uint32_t>(w.Size() - link));
  w.PatchU32(offsets + 12, here());  // CommonPathSuffixOffset
  w.CString(LinkText(t.suffix));
  if (unicode) {
    // LocalBasePathOffsetUnicode stays 0: there is no local path.
    w.PatchU32(offsets + 20, here());
    w.WString(LinkText(t.suffix));
  }
  w.PatchU32(start, here());
}

void WriteStringData(ByteWriter& w, LinkText s) {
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
void WriteEnvironmentBlock(ByteWriter& w, uint32_t signature, const LinkText& text) {
  w.U32(kEnvironmentBlockSize);
  w.U32(signature);
  w.Zeros(kEnvironmentAnsiBytes - w.Ansi(text));
  w.Units(text);
  w.Zeros(2 * (kEnvironmentUnicodeUnits - text.size()));
}

// The property store block: one serialized property storage for the
// System.AppUserModel format, its values in the order of their ids, each an
// integer-named value holding a typed property value.
void WritePropertyStoreBlock(ByteWriter& w, const LinkText& app_id, bool prevent_pinning) {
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

std::string Encode(const LinkProperties& props, bool ascii_shortcut) {
  // Where the decoded texts live when they are not plain ASCII.
  std::u16string target_storage, description_storage, working_dir_storage, arguments_storage,
      icon_storage, app_id_storage;
  // The target is a path, which ends at its first zero character as it does
  // for the shell's SetPath; a zero inside a shell item's name would make
  // the item unreadable.
  const std::string_view target_record = std::string_view(props.target).substr(0, props.target.find('\0'));
  LinkText raw_target = RecordText(target_record, ascii_shortcut, target_storage);
  // A quoted target names the same file as the bare one.
  if (raw_target.size() >= 2 && raw_target[0] == u'"' && raw_target[raw_target.size() - 1] == u'"') {
    raw_target = raw_target.substr(1, raw_target.size() - 2);
  }
  const LinkText description = RecordText(props.description, ascii_shortcut, description_storage);
  const LinkText working_dir = RecordText(props.working_directory, ascii_shortcut, working_dir_storage);
  const LinkText arguments = RecordText(props.arguments, ascii_shortcut, arguments_storage);
  const LinkText icon = RecordText(props.icon_path, ascii_shortcut, icon_storage);
  // An identifier is a C string for the shell's property store too.
  LinkText app_id = RecordText(props.app_user_model_id, ascii_shortcut, app_id_storage);
  app_id = app_id.substr(0, app_id.find(u'\0'));

  // What the ID list and LinkInfo describe, and what the environment block
  // holds (a view of the raw target or of target.path).
  std::optional<LinkText> env_target;
  LinkTarget target;
  // A shell object ("::{CLSID}") has no path: its ID list is all the link
  // holds of its target.
  const ShellObjectName shell_object = ParseShellObjectName(target_record);
  const bool is_shell_object = shell_object.kind == ShellObjectName::kClassId;
  if (is_shell_object) {
    // Nothing but the ID list below.
  } else if (raw_target.Visit([](auto s) { return HoldsVariable(s); }) &&
      raw_target.size() <= kMaxEnvironmentUnits) {
    env_target = raw_target;
    std::optional<std::u16string> expanded = raw_target.Visit(
        [](auto s) { return ExpandStandardVariables(std::u16string(s.begin(), s.end())); });
    if (expanded) {
      target = ClassifyTarget(std::u16string_view(*expanded));
      if (target.kind != LinkTarget::kDrive && target.kind != LinkTarget::kUnc) target = LinkTarget();
    }
  } else {
    target = raw_target.Visit([](auto s) { return ClassifyTarget(s); });
    if (target.kind == LinkTarget::kUnc && target.path.size() <= kMaxEnvironmentUnits) {
      env_target = LinkText(std::u16string_view(target.path));
    }
  }

  const LinkText relative =
      target.kind == LinkTarget::kRelative ? LinkText(std::u16string_view(target.path)) : LinkText();
  const bool icon_env =
      icon.Visit([](auto s) { return HoldsVariable(s); }) && icon.size() <= kMaxEnvironmentUnits;

  // The ID list's flag is taken back below when the list does not fit.
  uint32_t flags = kIsUnicode;
  if (target.kind == LinkTarget::kDrive || is_shell_object) flags |= kHasLinkTargetIdList;
  if (target.kind == LinkTarget::kDrive || target.kind == LinkTarget::kUnc) flags |= kHasLinkInfo;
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
  const size_t flags_at = w.Size();
  w.U32(flags);
  w.U32(attributes);
  w.Zeros(3 * 8);  // creation, access and write times: unknown
  w.U32(0);        // file size: unknown
  w.U32(static_cast<uint32_t>(props.icon_index));
  w.U32(static_cast<uint32_t>(FileShowCommand(props.show_command)));
  w.U16(props.hotkey);
  w.Zeros(2 + 4 + 4);  // reserved

  if (is_shell_object) {
    WriteShellObjectIdList(w, shell_object.clsid);
  } else if ((flags & kHasLinkTargetIdList) && !WriteIdList(w, target)) {
    flags &= ~kHasLinkTargetIdList;
    w.PatchU32(flags_at, flags);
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
  return std::move(w).Take();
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

std::string EncodeShellLink(const LinkProperties& props, ShellLinkEncoding encoding) {
  return Encode(props, encoding.ascii_shortcut);
}

}  // namespace lw::lnk
