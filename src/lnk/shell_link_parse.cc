#include "lnk/shell_link_parse.h"

#include <cstdio>
#include <cstring>
#include <stdexcept>

#include "common/text_codec.h"
#include "lnk/shell_link_format.h"

namespace lw::lnk {
namespace {

// A type of its own lets the handlers catch format trouble alone; other exceptions, such as a
// failed allocation, pass through to the caller.
struct FormatError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

std::string Hex(size_t v) {
  char buf[32];
  snprintf(buf, sizeof buf, "0x%zX", v);
  return buf;
}

// Bounds-checked little-endian reads over a window of the file.
class Reader {
 public:
  // Offsets passed to the methods count from the start of the window; base is the window's place
  // in the file and serves only the error messages. The bytes are viewed, not copied, so they must
  // outlive the Reader.
  Reader(std::string_view bytes, size_t base, const char* what)
      : b_(bytes), base_(base), what_(what) {}
  void Need(size_t at, size_t n) const {
    // Written as a subtraction because at + n could wrap around for a huge offset; the first test
    // makes sure the subtraction itself cannot.
    if (at > b_.size() || n > b_.size() - at) {
      throw FormatError(std::string(what_) + ": " + std::to_string(n) + " bytes at " +
                        Hex(base_ + at) + " run past its end");
    }
  }
  uint8_t U8(size_t at) const {
    Need(at, 1);
    return static_cast<uint8_t>(b_[at]);
  }
  uint16_t U16(size_t at) const { return static_cast<uint16_t>(U8(at) | (U8(at + 1) << 8)); }
  uint32_t U32(size_t at) const { return U16(at) | (static_cast<uint32_t>(U16(at + 2)) << 16); }
  uint64_t U64(size_t at) const { return U32(at) | (static_cast<uint64_t>(U32(at + 4)) << 32); }
  // 8-bit text up to its NUL, which must lie inside the window.
  std::string CString(size_t at) const {
    // An offset equal to the window's size passes this check and then fails below for want of a
    // NUL.
    Need(at, 0);
    size_t end = b_.find('\0', at);
    if (end == std::string_view::npos) {
      throw FormatError(std::string(what_) + ": text at " + Hex(base_ + at) + " has no NUL");
    }
    return std::string(b_.substr(at, end - at));
  }
  // UTF-16 text up to its NUL; `end` receives the offset after the NUL.
  std::u16string WString(size_t at, size_t* end = nullptr) const {
    std::u16string s;
    for (size_t k = at;; k += 2) {
      // Each unit is bounds-checked, so text without a NUL ends in a FormatError at the window's
      // edge rather than running on.
      char16_t u = U16(k);
      if (u == 0) {
        if (end) *end = k + 2;
        return s;
      }
      s.push_back(u);
    }
  }
  std::string_view Sub(size_t at, size_t n) const {
    Need(at, n);
    return b_.substr(at, n);
  }
  size_t Size() const { return b_.size(); }

 private:
  std::string_view b_;
  size_t base_;
  const char* what_;
};

void Fail(const std::string& message) { throw FormatError(message); }

// Runs one part of the parse; a departure inside it is noted and the part
// left out, so the rest of the file is still read.
template <typename Part>
bool Tolerate(ParsedShellLink& p, Part&& part) {
  try {
    part();
    return true;
  } catch (const FormatError& e) {
    // What the part stored before it threw stays in p, so a noted departure can go with partly
    // filled fields.
    p.departures.push_back(e.what());
    return false;
  }
}

// Wine's link object writes the long name in the layout of a version 3
// extension whose version and signature are left zero: the size, six zero
// bytes, the two creation and access dates, four bytes, the UTF-16 name, and
// a last word that points back to the extension, which ends the item. Only
// that exact shape counts (anything else after a name is no extension).
void ParseUnsignedExtension(ShellItem& item, const Reader& r, size_t after) {
  // The name starts at 20, and the shortest legal extension adds a two-byte NUL and the last word,
  // hence the minimum of 24.
  constexpr size_t kLongAt = 20;
  const size_t ext_size = r.U16(after);
  if (after + ext_size != item.data.size() || ext_size < kLongAt + 4) return;
  if (r.U16(after + 2) != 0 || r.U32(after + 4) != 0) return;
  // The stored offset counts from the start of the item, whose two size bytes are not in data, so
  // it is two more than after. For the name "App", after is 16 and the word must be 18.
  if (r.U16(after + ext_size - 2) != after + 2) return;
  // The window leaves out the last word, so that its bytes cannot be taken for part of the name.
  Reader e(std::string_view(item.data).substr(after, ext_size - 2), item.offset + 2 + after, "long name");
  size_t end = 0;
  std::u16string long_name;
  try {
    long_name = e.WString(kLongAt, &end);
  } catch (const FormatError&) {
    return;  // no NUL before the last word: not this shape after all
  }
  item.has_extension = true;
  item.extension_version = 0;
  item.long_name = long_name;
}

void ParseFileEntry(ShellItem& item) {
  Reader r(item.data, item.offset + 2, "file entry item");
  // data: class, 0, size u32, FAT u32, attributes u16, primary name...
  size_t name_at = 12;
  size_t after;
  if (item.type & 0x04) {
    // The primary name in UTF-16 (the Windows 2000 layout); no extension follows.
    item.long_name = r.WString(name_at, &after);
    return;
  }
  item.primary_name = r.CString(name_at);
  after = name_at + item.primary_name.size() + 1;
  // The padding counts from the item's start, two bytes before data. "ab" ends at 12 + 2 + 1 = 15,
  // which is 17 in the item, so the extension begins at 16.
  if ((after + 2) % 2 != 0) ++after;  // names are padded to an even offset in the item
  // Without room for a size, version and signature the 8-bit name is all there is; has_extension
  // stays as it was and PathFromItems takes that name.
  if (after + 8 > item.data.size()) return;  // no extension
  if (r.U32(after + 4) != kFileEntryExtensionSignature) {
    ParseUnsignedExtension(item, r, after);
    return;
  }
  uint16_t ext_size = r.U16(after);
  if (ext_size < 8 || after + ext_size > item.data.size()) {
    Fail("BEEF0004 extension at " + Hex(item.offset + 2 + after) + ": size " + Hex(ext_size) +
         " runs past its item");
  }
  Reader e(std::string_view(item.data).substr(after, ext_size), item.offset + 2 + after, "BEEF0004 extension");
  uint16_t version = e.U16(2);
  size_t long_at;
  // The fixed fields ahead of the long name grow with the version: it starts at 16 below version
  // 3, at 20 up to version 6, at 38 for 7, at 42 for 8 and at 46 from 9 on.
  if (version >= 7) {
    long_at = 38;
    if (version >= 8) long_at += 4;
    if (version >= 9) long_at += 4;
  } else if (version >= 3) {
    long_at = 20;
  } else {
    long_at = 16;
  }
  size_t end = 0;
  std::u16string long_name = e.WString(long_at, &end);
  if (version >= 3) {
    // The last 16 bits give where the extension starts in the item.
    uint16_t back = e.U16(ext_size - 2);
    if (back != after + 2) {
      Fail("BEEF0004 extension at " + Hex(item.offset + 2 + after) + ": its last word " +
           Hex(back) + " does not point back to it");
    }
    // The name's NUL must come before the last word. For "App" in version 3 the name ends at 20 +
    // 8 = 28, and the extension of 30 bytes has its last word there.
    if (end > static_cast<size_t>(ext_size) - 2) Fail("BEEF0004 long name overruns its extension");
  }
  // Set only after all checks have passed, so an extension that fails them leaves the item with
  // its primary name.
  item.has_extension = true;
  item.extension_version = version;
  item.long_name = long_name;
}

// Joins the items into a path, or returns an empty text when the list is not a drive path from end
// to end: a partial path would name the wrong object. The root must be My Computer, the second
// item a volume and the others file entries.
std::u16string PathFromItems(const std::vector<ShellItem>& items, const CodePageDecoder& legacy) {
  if (items.size() < 2 || items[0].type != kItemRoot || items[0].data.size() < 18) return u"";
  if (std::memcmp(items[0].data.data() + 2, kMyComputerClsid, 16) != 0) return u"";
  const ShellItem& vol = items[1];
  // The mask drops the low bits that differ within a family, so 0x2F counts as a volume just as
  // 0x31 and 0x32 below count as file entries.
  if ((vol.type & 0x70) != 0x20 || vol.data.size() < 4) return u"";
  std::u16string path = Cp1252ToUtf16(vol.data.substr(1, 2)) + u"\\";
  for (size_t k = 2; k < items.size(); ++k) {
    if ((items[k].type & 0x70) != 0x30) return u"";
    // The volume part already ends in a backslash, so the first name gets none: "C:\" and "App"
    // give "C:\App".
    if (k > 2) path.push_back(u'\\');
    bool named = items[k].has_extension || (items[k].type & 0x04);
    path += named ? items[k].long_name : legacy(items[k].primary_name);
  }
  return path;
}

void ParseIdList(std::string_view b, ParsedShellLink& p, const CodePageDecoder& legacy) {
  Reader r(b, 0, "file");
  size_t at = p.id_list_offset;
  // Read outside Tolerate, as is the window below: without a valid size the place of the next
  // structure is unknown, and the parse has to end.
  p.id_list_size = r.U16(at);
  Reader l(r.Sub(at + 2, p.id_list_size), at + 2, "LinkTargetIDList");
  // The items: a malformed one ends the list (IDListSize still says where
  // the next structure starts).
  Tolerate(p, [&] {
    size_t k = 0;
    for (;;) {
      uint16_t size = l.U16(k);
      if (size == 0) {
        // The two zero bytes must be the last of the list. With a size of 233 and items of 231
        // bytes, k is 231 here and the sum fits.
        if (k + 2 != p.id_list_size) Fail("LinkTargetIDList: TerminalID at " + Hex(at + 2 + k) + " is not its end");
        break;
      }
      // Two bytes for the size and at least one for the class, so data[0] below exists and k moves
      // forward.
      if (size < 3) Fail("LinkTargetIDList: item at " + Hex(at + 2 + k) + " has size " + Hex(size));
      ShellItem item;
      item.offset = at + 2 + k;
      item.size = size;
      item.data = std::string(l.Sub(k + 2, size - 2));
      item.type = static_cast<uint8_t>(item.data[0]);
      if ((item.type & 0x70) == 0x30) {
        // A malformed extension costs the item its long name only.
        if (!Tolerate(p, [&] { ParseFileEntry(item); })) item.long_name.clear();
      }
      p.items.push_back(std::move(item));
      k += size;
    }
    // Reached only when the list ended properly. After a malformed item the earlier items stay,
    // but the path remains empty.
    p.id_list_path = PathFromItems(p.items, legacy);
  });
}

// LinkInfo's parts, each read on its own: a part whose offsets point nowhere
// is noted and left empty.
void ParseLinkInfo(std::string_view all, ParsedShellLink& p) {
  Reader head(all, 0, "LinkInfo");
  size_t at = p.link_info_offset;
  p.link_info_size = head.U32(at);
  // Ends the whole parse: the size is also the distance to the string data, and the fixed fields
  // read below need 0x1C bytes.
  if (p.link_info_size < kLinkInfoHeaderSize) Fail("LinkInfo: size " + Hex(p.link_info_size) + " too small");
  Reader r(head.Sub(at, p.link_info_size), at, "LinkInfo");
  p.link_info_header_size = r.U32(4);
  p.link_info_flags = r.U32(8);
  p.volume_id_offset = r.U32(12);
  p.local_base_path_offset = r.U32(16);
  p.network_link_offset = r.U32(20);
  p.common_path_suffix_offset = r.U32(24);
  Tolerate(p, [&] {
    // Either exactly 0x1C, without Unicode offsets, or at least 0x24, which has room for both; a
    // size in between is noted as a departure.
    if (p.link_info_header_size != kLinkInfoHeaderSize && p.link_info_header_size < kLinkInfoHeaderSizeUnicode) {
      Fail("LinkInfo: header size " + Hex(p.link_info_header_size));
    }
    if (p.link_info_header_size >= kLinkInfoHeaderSizeUnicode) {
      p.local_base_path_offset_unicode = r.U32(28);
      p.common_path_suffix_offset_unicode = r.U32(32);
    }
  });
  if (p.link_info_flags & kVolumeIdAndLocalBasePath) {
    Tolerate(p, [&] {
      uint32_t vsize = r.U32(p.volume_id_offset);
      // Sixteen bytes of fields and at least the NUL of an empty label.
      if (vsize < 0x11) Fail("VolumeID: size " + Hex(vsize) + " too small");
      Reader v(r.Sub(p.volume_id_offset, vsize), at + p.volume_id_offset, "VolumeID");
      p.drive_type = v.U32(4);
      p.drive_serial = v.U32(8);
      uint32_t label = v.U32(12);
      // A label offset of 0x14 means that the label is UTF-16 and its real offset is in the next
      // field, at 16.
      p.volume_label = label == 0x14 ? Utf16ToUtf8(v.WString(v.U32(16))) : v.CString(label);
    });
    Tolerate(p, [&] { p.local_base_path = r.CString(p.local_base_path_offset); });
    if (p.local_base_path_offset_unicode) {
      Tolerate(p, [&] { p.local_base_path_unicode = r.WString(p.local_base_path_offset_unicode); });
    }
  }
  if (p.link_info_flags & kCommonNetworkRelativeLinkAndPathSuffix) {
    Tolerate(p, [&] {
      uint32_t nsize = r.U32(p.network_link_offset);
      if (nsize < 0x14) Fail("CommonNetworkRelativeLink: size " + Hex(nsize) + " too small");
      Reader n(r.Sub(p.network_link_offset, nsize), at + p.network_link_offset, "CommonNetworkRelativeLink");
      p.network_link_size = nsize;
      p.network_link_flags = n.U32(4);
      p.net_name_offset = n.U32(8);
      p.device_name_offset = n.U32(12);
      p.network_provider = n.U32(16);
      p.net_name = n.CString(p.net_name_offset);
      if (p.network_link_flags & 0x1) p.device_name = n.CString(p.device_name_offset);
      // The five fixed fields end at 0x14. A name that starts later leaves room for Unicode
      // offsets, the first of which belongs to the net name; zero there means that it has none.
      if (p.net_name_offset > 0x14) {
        uint32_t wide = n.U32(0x14);
        if (wide) p.net_name_unicode = n.WString(wide);
      }
    });
  }
  // Read whatever the flags say, since the suffix belongs to local and network targets alike.
  Tolerate(p, [&] { p.common_path_suffix = r.CString(p.common_path_suffix_offset); });
  if (p.common_path_suffix_offset_unicode) {
    Tolerate(p, [&] { p.common_path_suffix_unicode = r.WString(p.common_path_suffix_offset_unicode); });
  }
}

// The serialized property storages of a property store block, up to the one
// of size 0; integer-named values only (the string-named storage is skipped).
void ParsePropertyStore(const ExtraBlock& block, ParsedShellLink& p) {
  static constexpr uint8_t kStringNamedFormat[16] = {0x05, 0xD5, 0xCD, 0xD5, 0x9C, 0x2E, 0x1B, 0x10,
                                                     0x93, 0x97, 0x08, 0x00, 0x2B, 0x2C, 0xF9, 0xAE};
  Reader r(block.payload, block.offset + 8, "property store");
  size_t at = 0;
  for (;;) {
    uint32_t size = r.U32(at);
    if (size == 0) break;
    // The size, version and format id take 24 bytes; the values begin right after them.
    if (size < 24) Fail("property store: storage at " + Hex(block.offset + 8 + at) + " has size " + Hex(size));
    Reader s(r.Sub(at, size), block.offset + 8 + at, "property storage");
    if (s.U32(4) != kPropertyStorageVersion) {
      Fail("property store: storage at " + Hex(block.offset + 8 + at) + " has version " + Hex(s.U32(4)));
    }
    std::string format_id(s.Sub(8, 16));
    if (std::memcmp(format_id.data(), kStringNamedFormat, 16) != 0) {
      size_t v = 24;
      for (;;) {
        uint32_t value_size = s.U32(v);
        if (value_size == 0) break;
        // Size 4, id 4, one byte, type 2 and two bytes of padding come before the data at 13.
        if (value_size < 13) Fail("property value at " + Hex(block.offset + 8 + at + v) + ": size " + Hex(value_size));
        Reader val(s.Sub(v, value_size), block.offset + 8 + at + v, "property value");
        StoredProperty prop;
        prop.format_id = format_id;
        prop.id = val.U32(4);
        prop.type = val.U16(9);
        if (prop.type == kVtLpwstr) {
          uint32_t count = val.U32(13);
          // The count is widened before it is doubled, so with a 64-bit size_t a huge count fails
          // the bounds check instead of wrapping to a small length.
          std::string_view raw = val.Sub(17, 2 * size_t{count});
          for (size_t i = 0; i < count; ++i) {
            char16_t u = static_cast<char16_t>(static_cast<uint8_t>(raw[2 * i]) |
                                               (static_cast<uint8_t>(raw[2 * i + 1]) << 8));
            if (u == 0) break;
            prop.text.push_back(u);
          }
        } else if (prop.type == kVtBool) {
          prop.flag = val.U16(13) != 0;
        }
        // A value of another type is kept too, with its id and type but without its content.
        p.properties.push_back(std::move(prop));
        v += value_size;
      }
    }
    at += size;
  }
}

void ParseEnvironmentBlock(const ExtraBlock& block, ParsedShellLink& p) {
  size_t at = block.offset;
  // The exact size also guarantees a payload of 780 bytes, so the substr at 260 below cannot be
  // out of range.
  if (block.size != kEnvironmentBlockSize) Fail("environment block at " + Hex(at) + ": size " + Hex(block.size));
  Reader e(block.payload, at + 8, "environment block");
  std::string ansi = e.CString(0);
  // CString searches the entire payload, so a NUL found at 260 or later belongs to the UTF-16 half
  // and the 8-bit field has none.
  if (ansi.size() >= kEnvironmentAnsiBytes) Fail("environment block: 8-bit target has no NUL");
  std::u16string wide = Reader(std::string_view(block.payload).substr(kEnvironmentAnsiBytes),
                               at + 8 + kEnvironmentAnsiBytes, "environment block")
                            .WString(0);
  if (block.signature == kEnvironmentBlockSignature) {
    p.env_target_ansi = ansi;
    p.env_target_unicode = wide;
  } else {
    // The caller passes only the two environment signatures, so this is the icon's block. Both
    // texts were read before either was stored, so a bad block sets neither.
    p.icon_env_target_ansi = ansi;
    p.icon_env_target_unicode = wide;
  }
}

void Parse(std::string_view b, ParsedShellLink& p, const CodePageDecoder& legacy) {
  Reader r(b, 0, "file");
  p.header_size = r.U32(0);
  if (p.header_size != kHeaderSize) Fail("header: size " + Hex(p.header_size) + " is not 0x4C");
  if (r.Sub(4, 16) != std::string_view(reinterpret_cast<const char*>(kLinkClsid), 16)) {
    Fail("header: not the shell link class id");
  }
  p.link_flags = r.U32(0x14);
  p.file_attributes = r.U32(0x18);
  p.creation_time = r.U64(0x1C);
  p.access_time = r.U64(0x24);
  p.write_time = r.U64(0x2C);
  p.file_size = r.U32(0x34);
  p.icon_index = static_cast<int32_t>(r.U32(0x38));
  p.show_command = r.U32(0x3C);
  p.hotkey = r.U16(0x40);
  // The fields above end at 0x42; this makes sure the reserved bytes up to 76 are there as well.
  r.Need(0, kHeaderSize);
  size_t at = kHeaderSize;

  if (p.link_flags & kHasLinkTargetIdList) {
    p.id_list_offset = at;
    ParseIdList(b, p, legacy);
    at += 2 + p.id_list_size;
  }
  if (p.link_flags & kHasLinkInfo) {
    p.link_info_offset = at;
    ParseLinkInfo(b, p);
    at += p.link_info_size;
  }

  p.string_data_offset = at;
  bool unicode = p.link_flags & kIsUnicode;
  // Reads one counted string and moves at past it, or does nothing when its flag is clear. The
  // count is in characters: 14 in UTF-16 take 2 + 28 bytes. An overrun ends the parse, as the
  // strings after it could not be found.
  auto string_data = [&](uint32_t flag, std::optional<std::u16string>& out) {
    if (!(p.link_flags & flag)) return;
    uint16_t count = r.U16(at);
    if (unicode) {
      std::string_view raw = r.Sub(at + 2, 2 * size_t{count});
      std::u16string s;
      for (size_t i = 0; i < count; ++i) {
        s.push_back(static_cast<char16_t>(static_cast<uint8_t>(raw[2 * i]) |
                                          (static_cast<uint8_t>(raw[2 * i + 1]) << 8)));
      }
      out = s;
      at += 2 + 2 * size_t{count};
    } else {
      out = legacy(r.Sub(at + 2, count));
      at += 2 + count;
    }
  };
  // The strings carry no tags of their own, so this order of calls has to match their order in the
  // file.
  string_data(kHasName, p.name);
  string_data(kHasRelativePath, p.relative_path);
  string_data(kHasWorkingDir, p.working_dir);
  string_data(kHasArguments, p.arguments);
  string_data(kHasIconLocation, p.icon_location);

  // ExtraData: blocks up to the terminal block. A block that cannot be
  // followed ends the data; what was read before it stays.
  Tolerate(p, [&] {
    for (;;) {
      uint32_t size = r.U32(at);
      // Zero is the proper end. Sizes of 1 to 3 are noted as departures, and so are 4 to 7 below,
      // which leave no room for the signature.
      if (size < 4) {
        if (size != 0) Fail("ExtraData: block size " + Hex(size) + " at " + Hex(at));
        p.terminal_offset = at;
        at += 4;
        break;
      }
      if (size < 8) Fail("ExtraData: block size " + Hex(size) + " at " + Hex(at));
      ExtraBlock block;
      block.offset = at;
      block.size = size;
      block.signature = r.U32(at + 4);
      block.payload = std::string(r.Sub(at + 8, size - 8));
      if (block.signature == kEnvironmentBlockSignature || block.signature == kIconEnvironmentBlockSignature) {
        Tolerate(p, [&] { ParseEnvironmentBlock(block, p); });
      } else if (block.signature == kPropertyStoreBlockSignature) {
        Tolerate(p, [&] { ParsePropertyStore(block, p); });
      }
      // Done last because the block is moved away. It is kept even when its content could not be
      // read.
      p.blocks.push_back(std::move(block));
      at += size;
    }
    if (at != b.size()) Fail("file: " + std::to_string(b.size() - at) + " bytes after the terminal block");
  });
}

}  // namespace

std::optional<ParsedShellLink> ParseShellLinkStructure(std::string_view bytes, std::string* error,
                                                       const CodePageDecoder& legacy) {
  ParsedShellLink p;
  try {
    Parse(bytes, p, legacy);
    return p;
  } catch (const FormatError& e) {
    // A departure noted before often explains what followed (an item list
    // cut short leaves the next structure misplaced): it leads the message.
    if (error) *error = p.departures.empty() ? e.what() : p.departures.front() + "; then " + e.what();
    return std::nullopt;
  }
}

std::optional<ParsedShellLink> ParseShellLink(std::string_view bytes, std::string* error) {
  std::optional<ParsedShellLink> parsed = ParseShellLinkStructure(bytes, error);
  if (parsed && !parsed->departures.empty()) {
    if (error) *error = parsed->departures.front();
    return std::nullopt;
  }
  return parsed;
}

}  // namespace lw::lnk
