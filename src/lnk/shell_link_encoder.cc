#include "lnk/shell_link_encoder.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <vector>

#include "lnk/shell_link_format.h"
#include "lnk/text_codec.h"

namespace lw::lnk {
namespace {

// Little-endian byte sink with back-patching of sizes.
class ByteWriter {
 public:
  void U8(uint8_t v) { out_.push_back(static_cast<char>(v)); }
  void U16(uint16_t v) {
    U8(static_cast<uint8_t>(v));
    U8(static_cast<uint8_t>(v >> 8));
  }
  void U32(uint32_t v) {
    U16(static_cast<uint16_t>(v));
    U16(static_cast<uint16_t>(v >> 16));
  }
  void Zeros(size_t n) { out_.append(n, '\0'); }
  void Bytes(const uint8_t* p, size_t n) { out_.append(reinterpret_cast<const char*>(p), n); }
  void Bytes(const std::string& s) { out_.append(s); }
  void CString(const std::string& s) {  // 8-bit text and its NUL
    out_.append(s);
    U8(0);
  }
  void WString(std::u16string_view s) {  // UTF-16 text and its NUL
    for (char16_t u : s) U16(u);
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

// Variables whose value is the same on every standard Windows installation
// (64-bit, system on C:). A target made only of these can be given an ID list
// and LinkInfo that agree with what Windows will expand.
struct StandardVariable {
  const char16_t* name;
  const char16_t* value;
};
constexpr StandardVariable kStandardVariables[] = {
    {u"SystemDrive", u"C:"},
    {u"SystemRoot", u"C:\\Windows"},
    {u"windir", u"C:\\Windows"},
    {u"ProgramFiles", u"C:\\Program Files"},
    {u"ProgramW6432", u"C:\\Program Files"},
    {u"ProgramFiles(x86)", u"C:\\Program Files (x86)"},
    {u"CommonProgramFiles", u"C:\\Program Files\\Common Files"},
    {u"CommonProgramW6432", u"C:\\Program Files\\Common Files"},
    {u"CommonProgramFiles(x86)", u"C:\\Program Files (x86)\\Common Files"},
    {u"ProgramData", u"C:\\ProgramData"},
    {u"ALLUSERSPROFILE", u"C:\\ProgramData"},
    {u"PUBLIC", u"C:\\Users\\Public"},
};

char16_t AsciiUpper(char16_t c) { return c >= u'a' && c <= u'z' ? c - 32 : c; }

bool SameNoCase(std::u16string_view a, std::u16string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (AsciiUpper(a[i]) != AsciiUpper(b[i])) return false;
  }
  return true;
}

// A "%NAME%" reference: a non-empty name between two percent signs that holds
// no path separator (so "C:\100%\x%.exe" is not taken for a variable).
bool HoldsVariable(std::u16string_view text) {
  size_t open = text.find(u'%');
  while (open != std::u16string_view::npos) {
    size_t close = text.find(u'%', open + 1);
    if (close == std::u16string_view::npos) return false;
    std::u16string_view name = text.substr(open + 1, close - open - 1);
    if (!name.empty() && name.find_first_of(u"\\/") == std::u16string_view::npos) return true;
    open = close;
  }
  return false;
}

// `text` with every variable replaced by its standard value; nullopt when a
// variable is not one of the standard ones.
std::optional<std::u16string> ExpandStandardVariables(std::u16string_view text) {
  std::u16string out;
  size_t i = 0;
  while (i < text.size()) {
    size_t open = text.find(u'%', i);
    if (open == std::u16string_view::npos) break;
    size_t close = text.find(u'%', open + 1);
    if (close == std::u16string_view::npos) break;
    std::u16string_view name = text.substr(open + 1, close - open - 1);
    if (name.empty() || name.find_first_of(u"\\/") != std::u16string_view::npos) {
      out.append(text.substr(i, close - i));  // a lone "%": keep it, rescan from the second
      i = close;
      continue;
    }
    const StandardVariable* found = nullptr;
    for (const auto& v : kStandardVariables) {
      if (SameNoCase(name, v.name)) found = &v;
    }
    if (found == nullptr) return std::nullopt;
    out.append(text.substr(i, open - i));
    out.append(found->value);
    i = close + 1;
  }
  out.append(text.substr(i));
  return out;
}

// Where a target points, after normalisation.
struct Target {
  enum Kind { kNone, kDrive, kUnc, kRelative } kind = kNone;
  bool folder = false;
  std::u16string path;                 // drive: "C:\a\b"; relative: as given; UNC: full path
  std::vector<std::u16string> parts;   // drive: the parts after "C:\"
  std::u16string net_name;             // UNC: "\\SERVER\SHARE"
  std::u16string suffix;               // UNC: the rest, without a leading "\"
};

// Splits `rest` at "\" into parts, dropping empty and "." parts and letting
// ".." remove the previous one. Sets `folder` when the text ends in a
// separator, ".", or "..".
std::vector<std::u16string> SplitParts(std::u16string_view rest, bool& folder) {
  std::vector<std::u16string> parts;
  folder = false;
  size_t i = 0;
  while (i <= rest.size()) {
    size_t end = rest.find(u'\\', i);
    if (end == std::u16string_view::npos) end = rest.size();
    std::u16string part(rest.substr(i, end - i));
    bool last = end == rest.size();
    if (part == u"..") {
      if (!parts.empty()) parts.pop_back();
    } else if (!part.empty() && part != u".") {
      parts.push_back(part);
    }
    if (last) folder = part.empty() || part == u"." || part == u"..";
    i = end + 1;
  }
  return parts;
}

std::u16string Join(const std::vector<std::u16string>& parts) {
  std::u16string out;
  for (size_t k = 0; k < parts.size(); ++k) {
    if (k > 0) out.push_back(u'\\');
    out.append(parts[k]);
  }
  return out;
}

Target ClassifyTarget(std::u16string text) {
  Target t;
  std::replace(text.begin(), text.end(), u'/', u'\\');
  // The long-path prefixes name the same targets.
  if (text.rfind(u"\\\\?\\UNC\\", 0) == 0) {
    text = u"\\\\" + text.substr(8);
  } else if (text.rfind(u"\\\\?\\", 0) == 0) {
    text = text.substr(4);
  }
  if (text.empty()) return t;

  bool drive = text.size() >= 2 && text[1] == u':' &&
               ((text[0] >= u'A' && text[0] <= u'Z') || (text[0] >= u'a' && text[0] <= u'z'));
  if (drive) {
    // "C:x" is relative to the drive's current folder, which is its root in
    // the process that will start the link.
    t.kind = Target::kDrive;
    t.parts = SplitParts(std::u16string_view(text).substr(2), t.folder);
    if (t.parts.empty()) t.folder = true;
    t.path = std::u16string(1, AsciiUpper(text[0])) + u":\\" + Join(t.parts);
    return t;
  }
  if (text.rfind(u"\\\\", 0) == 0) {
    bool unused;
    std::vector<std::u16string> parts = SplitParts(std::u16string_view(text).substr(2), unused);
    if (parts.size() >= 2) {
      t.kind = Target::kUnc;
      t.folder = unused || parts.size() == 2;
      // Windows stores the share name upper-cased; the case of the rest is kept.
      std::u16string server = parts[0], share = parts[1];
      for (auto& c : server) c = AsciiUpper(c);
      for (auto& c : share) c = AsciiUpper(c);
      t.net_name = u"\\\\" + server + u"\\" + share;
      t.suffix = Join(std::vector<std::u16string>(parts.begin() + 2, parts.end()));
      t.path = u"\\\\" + Join(parts);
      return t;
    }
  }
  t.kind = Target::kRelative;
  t.path = text;
  return t;
}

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
std::string IdListItems(const Target& t) {
  ByteWriter w;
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

void WriteLocalLinkInfo(ByteWriter& w, const Target& t) {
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

void WriteNetworkLinkInfo(ByteWriter& w, const Target& t) {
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

void WriteStringData(ByteWriter& w, std::u16string s) {
  // The count is 16 bits; a longer text is cut, never in a surrogate pair.
  if (s.size() > 0xFFFF) {
    size_t n = 0xFFFF;
    if (s[n - 1] >= 0xD800 && s[n - 1] <= 0xDBFF) --n;
    s.resize(n);
  }
  w.U16(static_cast<uint16_t>(s.size()));
  for (char16_t u : s) w.U16(u);
}

// An environment-variables or icon-environment block: the text in both the
// 8-bit and the UTF-16 field, NUL-padded. The caller checks that it fits.
void WriteEnvironmentBlock(ByteWriter& w, uint32_t signature, const std::u16string& text) {
  w.U32(kEnvironmentBlockSize);
  w.U32(signature);
  std::string ansi = Utf16ToCp1252(text);
  w.Bytes(ansi);
  w.Zeros(kEnvironmentAnsiBytes - ansi.size());
  for (char16_t u : text) w.U16(u);
  w.Zeros(2 * (kEnvironmentUnicodeUnits - text.size()));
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

  // What the ID list and LinkInfo describe, and what the environment block holds.
  std::optional<std::u16string> env_target;
  Target target;
  if (HoldsVariable(raw_target) && raw_target.size() <= kMaxEnvironmentUnits) {
    env_target = raw_target;
    std::optional<std::u16string> expanded = ExpandStandardVariables(raw_target);
    if (expanded) {
      target = ClassifyTarget(*expanded);
      if (target.kind != Target::kDrive && target.kind != Target::kUnc) target = Target();
    }
  } else {
    target = ClassifyTarget(raw_target);
    if (target.kind == Target::kUnc && target.path.size() <= kMaxEnvironmentUnits) {
      env_target = target.path;
    }
  }

  std::string id_list;
  if (target.kind == Target::kDrive) id_list = IdListItems(target);
  bool has_link_info = target.kind == Target::kDrive || target.kind == Target::kUnc;
  std::u16string relative = target.kind == Target::kRelative ? target.path : std::u16string();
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

  uint32_t attributes = 0;
  if (target.kind != Target::kNone || env_target) {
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
  if (target.kind == Target::kDrive) WriteLocalLinkInfo(w, target);
  if (target.kind == Target::kUnc) WriteNetworkLinkInfo(w, target);

  if (flags & kHasName) WriteStringData(w, description);
  if (flags & kHasRelativePath) WriteStringData(w, relative);
  if (flags & kHasWorkingDir) WriteStringData(w, working_dir);
  if (flags & kHasArguments) WriteStringData(w, arguments);
  if (flags & kHasIconLocation) WriteStringData(w, icon);

  if (env_target) WriteEnvironmentBlock(w, kEnvironmentBlockSignature, *env_target);
  if (icon_env) WriteEnvironmentBlock(w, kIconEnvironmentBlockSignature, icon);
  w.U32(0);  // TerminalBlock
  return std::move(w.Out());
}

}  // namespace lw::lnk
