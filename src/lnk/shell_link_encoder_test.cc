#include "lnk/shell_link_encoder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "common/text_codec.h"
#include "lnk/shell_link_format.h"
#include "support/shell_link_reader.h"

namespace lw::lnk {
namespace {

// Goes from the highest byte down, so 4C 00 00 00 gives 0x4C. The cast to uint8_t keeps a char of
// 0x80 or more from being sign-extended over the bits already shifted in. The index is not
// checked: at + 3 must lie inside b.
uint32_t U32At(const std::string& b, size_t at) {
  uint32_t v = 0;
  for (int k = 3; k >= 0; --k) v = (v << 8) | static_cast<uint8_t>(b[at + k]);
  return v;
}
uint16_t U16At(const std::string& b, size_t at) {
  return static_cast<uint16_t>(static_cast<uint8_t>(b[at]) | (static_cast<uint8_t>(b[at + 1]) << 8));
}

// Notes a rejected file as a failure and then hands back an empty record, so the caller's own
// checks still run. ASSERT_TRUE would not compile here, because it needs a function that returns
// void.
ParsedShellLink Parse(const std::string& bytes) {
  std::string error;
  auto parsed = ParseShellLink(bytes, &error);
  EXPECT_TRUE(parsed.has_value()) << error;
  return parsed.value_or(ParsedShellLink{});
}

// Leaves the other fields at their defaults, so a test that starts from this record sees only what
// the target brings plus what the test sets itself.
LinkProperties Target(const std::string& target) {
  LinkProperties p;
  p.target = target;
  return p;
}

// The app link with every field set (the reference case of the notes).
LinkProperties FullDriveLink() {
  // Several tests spell out sizes and offsets that follow from these texts, and one golden file is
  // made from this record, so a change of a single character here shifts numbers in all of them.
  LinkProperties p;
  p.target = "C:\\Program Files\\App\\app.exe";
  p.arguments = "--profile default --verbose";
  p.working_directory = "C:\\Program Files\\App";
  p.description = "App shortcut 1";
  p.icon_path = "C:\\Program Files\\App\\app.exe";
  p.icon_index = 0;
  p.show_command = 3;
  // The low byte is the key, 0x41 for A; the high byte holds the modifiers, 0x02 for Ctrl plus
  // 0x04 for Alt.
  p.hotkey = 0x0641;  // Ctrl+Alt+A
  return p;
}

TEST(ShellLinkEncoder, HeaderBytes) {
  LinkProperties p = FullDriveLink();
  // A negative index shows that the header keeps it in two's complement: -5 is expected back as
  // 0xFFFFFFFB.
  p.icon_index = -5;
  std::string b = EncodeShellLink(p);
  ASSERT_GE(b.size(), 76u);
  EXPECT_EQ(U32At(b, 0x00), 0x4Cu);
  // The length is passed explicitly because the literal contains zero bytes, at which a plain C
  // string would end.
  EXPECT_EQ(b.substr(4, 16), std::string("\x01\x14\x02\x00\x00\x00\x00\x00\xC0\x00\x00\x00\x00\x00\x00\x46", 16));
  EXPECT_EQ(U32At(b, 0x14), 0xF7u);  // IDList, LinkInfo, name, workdir, args, icon, Unicode
  EXPECT_EQ(U32At(b, 0x18), 0x20u);
  EXPECT_EQ(b.substr(0x1C, 28), std::string(28, '\0'));  // three times and the size: unknown
  EXPECT_EQ(U32At(b, 0x38), 0xFFFFFFFBu);
  EXPECT_EQ(U32At(b, 0x3C), 3u);
  EXPECT_EQ(U16At(b, 0x40), 0x0641);
  EXPECT_EQ(b.substr(0x42, 10), std::string(10, '\0'));
  // The sum of the parts: header 76, ID list 2 + 233, LinkInfo 75, then the strings at 2 bytes of
  // count plus 2 per character (14, 20, 27 and 28 characters give 30, 42, 56 and 58), and 4 for
  // the terminal block.
  EXPECT_EQ(b.size(), 576u);
  EXPECT_EQ(U32At(b, b.size() - 4), 0u);
}

TEST(ShellLinkEncoder, ShowCommandKeepsTheFormatsValuesAndMapsMinimizedTo7) {
  // 2 becomes 7, while 0, 5 and -1 stand for values outside the format and fall back to 1.
  struct Case {
    int32_t given, written;
  } cases[] = {{1, 1}, {3, 3}, {7, 7}, {2, 7}, {0, 1}, {5, 1}, {-1, 1}};
  for (const auto& c : cases) {
    LinkProperties p = Target("C:\\a.exe");
    p.show_command = c.given;
    EXPECT_EQ(Parse(EncodeShellLink(p)).show_command, static_cast<uint32_t>(c.written)) << c.given;
  }
}

// Folder names far beyond any file system's limit cannot fit the 16-bit
// sizes of a shell item or of the whole list: the ID list is left out, and
// LinkInfo still carries the path.
TEST(ShellLinkEncoder, NamesTooLongForTheIdListLeaveItOut) {
  // A file item holds the name once in 8 bits and once in UTF-16, about three bytes per character:
  // 22000 characters need some 66000 bytes, more than the 65535 a 16-bit item size can state.
  const std::string one_huge = "C:\\" + std::string(22000, 'a') + "\\app.exe";
  // Here each item fits by itself at about 33000 bytes, but the two together pass the 65535 of the
  // list size.
  const std::string two_large =
      "C:\\" + std::string(11000, 'a') + "\\" + std::string(11000, 'b') + "\\app.exe";
  for (const std::string& target : {one_huge, two_large}) {
    LinkProperties p;
    p.target = target;
    ParsedShellLink link = Parse(EncodeShellLink(p));
    EXPECT_EQ(link.link_flags & kHasLinkTargetIdList, 0u) << target.size();
    EXPECT_EQ(link.local_base_path, target) << target.size();
  }
}

// A zero character ends the target path, as it does for the shell's SetPath.
TEST(ShellLinkEncoder, TargetEndsAtItsFirstZeroCharacter) {
  LinkProperties p;
  static const char kTarget[] = "C:\\Tools\\app.exe\0\0junk\\more";
  // The size less one drops only the literal's own terminator; the two zero characters inside and
  // the text after them stay in the target.
  p.target = std::string(kTarget, sizeof kTarget - 1);
  ParsedShellLink link = Parse(EncodeShellLink(p));
  EXPECT_EQ(link.local_base_path, "C:\\Tools\\app.exe");
  EXPECT_EQ(link.id_list_path, u"C:\\Tools\\app.exe");
}

TEST(ShellLinkEncoder, DriveTargetIdListItemsAndSizes) {
  std::string b = EncodeShellLink(FullDriveLink());
  ParsedShellLink p = Parse(b);
  EXPECT_EQ(p.id_list_offset, 76u);
  // The items add up to 20 + 25 + 78 + 48 + 60 = 231 bytes, and the two zero bytes that end the
  // list make 233, or 0xE9.
  EXPECT_EQ(p.id_list_size, 0xE9);
  // A file item's size is 14 bytes of fixed fields, the 8-bit name with its NUL padded to an even
  // length, and an extension of 20 bytes plus the UTF-16 name with its NUL plus 2. For "App" that
  // is 14 + 4 + (20 + 8 + 2) = 48, or 0x30.
  struct Item {
    uint16_t size;
    uint8_t type;
    std::u16string long_name;
  } want[] = {{0x14, 0x1F, u""}, {0x19, 0x2F, u""}, {0x4E, 0x31, u"Program Files"},
              {0x30, 0x31, u"App"}, {0x3C, 0x32, u"app.exe"}};
  // Has to stop the test on a mismatch, since the loop below indexes want by the number of parsed
  // items.
  ASSERT_EQ(p.items.size(), std::size(want));
  for (size_t k = 0; k < p.items.size(); ++k) {
    EXPECT_EQ(p.items[k].size, want[k].size) << k;
    EXPECT_EQ(p.items[k].type, want[k].type) << k;
    // The first two items, the root and the volume, carry no file name and no extension.
    if (k >= 2) {
      EXPECT_TRUE(p.items[k].has_extension) << k;
      EXPECT_EQ(p.items[k].extension_version, 3) << k;
      EXPECT_EQ(p.items[k].long_name, want[k].long_name) << k;
      EXPECT_EQ(p.items[k].primary_name, Utf16ToUtf8(want[k].long_name)) << k;
    }
  }
  // My Computer, then "C:\" in a full 25-byte volume item.
  EXPECT_EQ(b.substr(78, 4), std::string("\x14\x00\x1F\x50", 4));
  // The root item starts at 78, after the header and the two-byte list size; its class id follows
  // 4 bytes later and the volume item 20 bytes later, at 98.
  EXPECT_EQ(b.substr(82, 16), std::string(reinterpret_cast<const char*>(kMyComputerClsid), 16));
  // The literal is split before the C because a hex escape takes in all hex digits that follow it,
  // and C is one.
  EXPECT_EQ(b.substr(98, 25), std::string("\x19\x00\x2F" "C:\\", 6) + std::string(19, '\0'));
  EXPECT_EQ(p.id_list_path, u"C:\\Program Files\\App\\app.exe");
}

TEST(ShellLinkEncoder, LocalLinkInfoLayout) {
  std::string b = EncodeShellLink(FullDriveLink());
  ParsedShellLink p = Parse(b);
  // Header, the two-byte size of the ID list, and the list itself: 76 + 2 + 233 = 311.
  size_t li = 76 + 2 + 0xE9;
  EXPECT_EQ(p.link_info_offset, li);
  EXPECT_EQ(p.link_info_size, 0x4Bu);
  EXPECT_EQ(p.link_info_header_size, 0x1Cu);
  EXPECT_EQ(p.link_info_flags, 1u);
  EXPECT_EQ(p.volume_id_offset, 0x1Cu);
  // Each offset follows from the part before it: the 0x1C header plus the 0x11 VolumeID gives
  // 0x2D, the path of 28 characters with its NUL then ends at 0x4A, and the empty suffix takes one
  // more byte, for 0x4B in all.
  EXPECT_EQ(p.local_base_path_offset, 0x2Du);
  EXPECT_EQ(p.network_link_offset, 0u);
  EXPECT_EQ(p.common_path_suffix_offset, 0x4Au);
  // VolumeID: size 0x11, DRIVE_FIXED, serial 0, label offset 0x10, empty label.
  EXPECT_EQ(b.substr(li + 0x1C, 0x11),
            std::string("\x11\0\0\0\x03\0\0\0\0\0\0\0\x10\0\0\0\0", 0x11));
  EXPECT_EQ(p.local_base_path, "C:\\Program Files\\App\\app.exe");
  EXPECT_EQ(p.common_path_suffix, "");
  EXPECT_FALSE(p.local_base_path_unicode.has_value());
  EXPECT_EQ(p.string_data_offset, li + 0x4B);
}

TEST(ShellLinkEncoder, StringDataIsUtf16WithCountsAndNoTerminator) {
  std::string b = EncodeShellLink(FullDriveLink());
  ParsedShellLink p = Parse(b);
  size_t at = p.string_data_offset;
  EXPECT_EQ(U16At(b, at), 14);  // "App shortcut 1"
  EXPECT_EQ(b.substr(at + 2, 6), std::string("A\0p\0p\0", 6));
  // Two bytes of count and 14 characters of two bytes each; a terminator after the text would push
  // this count further along.
  EXPECT_EQ(U16At(b, at + 2 + 28), 20);  // the working folder follows at once
  EXPECT_EQ(p.name, u"App shortcut 1");
  EXPECT_EQ(p.working_dir, u"C:\\Program Files\\App");
  EXPECT_EQ(p.arguments, u"--profile default --verbose");
  EXPECT_EQ(p.icon_location, u"C:\\Program Files\\App\\app.exe");
  EXPECT_FALSE(p.relative_path.has_value());
  EXPECT_TRUE(p.blocks.empty());
  // The terminal block is four zero bytes and ends the file.
  EXPECT_EQ(p.terminal_offset + 4, b.size());
}

// Which structures and flags each kind of record gets.
TEST(ShellLinkEncoder, FlagsMatchExactlyWhatIsWritten) {
  // The flags say which structures a reader has to expect, so a wrong bit misplaces whatever comes
  // after it. 0x83 is ID list, LinkInfo and Unicode; 0x200 adds the environment block for the
  // target, 0x4000 the one for the icon, and 0x08 a relative path.
  struct Case {
    const char* name;
    LinkProperties props;
    uint32_t flags;
    uint32_t attributes;
  };
  LinkProperties icon_env = Target("C:\\a.exe");
  icon_env.icon_path = "%SystemRoot%\\System32\\shell32.dll";
  icon_env.icon_index = 3;
  LinkProperties args_only;
  args_only.arguments = "x";
  // Attributes are 0x10 for a target that ends in a backslash, 0x20 for another target and 0 when
  // there is none. "standard variable" gets an ID list and LinkInfo beside its block, while "user
  // variable" gets the block alone.
  Case cases[] = {
      {"only a drive target", Target("C:\\a.exe"), 0x83, 0x20},
      {"nothing at all", LinkProperties{}, 0x80, 0},
      {"arguments only", args_only, 0xA0, 0},
      {"folder", Target("C:\\Data\\Reports\\"), 0x83, 0x10},
      {"drive root", Target("D:\\"), 0x83, 0x10},
      {"UNC", Target("\\\\fileserver\\share\\dir\\file.txt"), 0x282, 0x20},
      {"standard variable", Target("%ProgramFiles%\\App\\app.exe"), 0x283, 0x20},
      {"user variable", Target("%USERPROFILE%\\app.exe"), 0x280, 0x20},
      {"relative", Target("app.exe"), 0x88, 0x20},
      {"icon with variable", icon_env, 0x40C3, 0x20},
      {"lone percent is no variable", Target("C:\\100%\\a.exe"), 0x83, 0x20},
  };
  for (const auto& c : cases) {
    ParsedShellLink p = Parse(EncodeShellLink(c.props));
    EXPECT_EQ(p.link_flags, c.flags) << c.name;
    EXPECT_EQ(p.file_attributes, c.attributes) << c.name;
  }
}

TEST(ShellLinkEncoder, TargetIsNormalisedAsTheShellDoes) {
  // last_type is the class of the final item: 0x32 for a file, 0x31 where a trailing backslash
  // marks a folder, 0x2F for a bare drive. A ".." at the root has nothing to remove, so
  // C:\..\a.exe becomes C:\a.exe.
  struct Case {
    const char* given;
    const char16_t* path;
    uint8_t last_type;
  } cases[] = {
      {"\"C:\\Program Files\\a.exe\"", u"C:\\Program Files\\a.exe", 0x32},
      {"c:/tools/a.exe", u"C:\\tools\\a.exe", 0x32},
      {"C:\\windows\\system32\\..\\notepad.exe", u"C:\\windows\\notepad.exe", 0x32},
      {"C:\\a\\.\\\\b.exe", u"C:\\a\\b.exe", 0x32},
      {"C:\\..\\a.exe", u"C:\\a.exe", 0x32},
      {"C:\\Data\\Reports\\", u"C:\\Data\\Reports", 0x31},
      {"\\\\?\\C:\\x\\y.exe", u"C:\\x\\y.exe", 0x32},
      {"C:", u"C:\\", 0x2F},
  };
  for (const auto& c : cases) {
    ParsedShellLink p = Parse(EncodeShellLink(Target(c.given)));
    EXPECT_EQ(Utf16ToUtf8(p.id_list_path), Utf16ToUtf8(c.path)) << c.given;
    EXPECT_EQ(p.local_base_path, Utf16ToUtf8(c.path)) << c.given;
    // Calling back() on an empty vector is undefined, so the test must stop here if no item was
    // parsed.
    ASSERT_FALSE(p.items.empty()) << c.given;
    EXPECT_EQ(p.items.back().type, c.last_type) << c.given;
  }
}

TEST(ShellLinkEncoder, UncTargetGoesThroughTheNetworkRelativeLink) {
  std::string b = EncodeShellLink(Target("\\\\fileserver\\share\\dir\\file.txt"));
  ParsedShellLink p = Parse(b);
  EXPECT_EQ(p.id_list_offset, 0u);
  EXPECT_EQ(p.link_info_offset, 76u);
  EXPECT_EQ(p.link_info_header_size, 0x1Cu);
  EXPECT_EQ(p.link_info_flags, 2u);
  EXPECT_EQ(p.volume_id_offset, 0u);
  EXPECT_EQ(p.local_base_path_offset, 0u);
  EXPECT_EQ(p.network_link_offset, 0x1Cu);
  EXPECT_EQ(p.network_link_flags, 2u);  // ValidNetType, no device
  EXPECT_EQ(p.net_name_offset, 0x14u);
  EXPECT_EQ(p.device_name_offset, 0u);
  EXPECT_EQ(p.network_provider, 0x00020000u);
  EXPECT_EQ(p.net_name, "\\\\FILESERVER\\SHARE");
  // The fixed part is five 32-bit fields, 0x14 bytes; the name is 18 characters and a NUL, which
  // makes the 19.
  EXPECT_EQ(p.network_link_size, 0x14u + 19);
  EXPECT_EQ(p.common_path_suffix_offset, 0x1Cu + 0x14 + 19);
  EXPECT_EQ(p.common_path_suffix, "dir\\file.txt");
  // The suffix adds 12 characters and a NUL after the header and the network link: 28 + 20 + 19 +
  // 13 = 80 bytes.
  EXPECT_EQ(p.link_info_size, 0x1Cu + 0x14 + 19 + 13);
  // A UNC path has no ID list here; its full text with the original letter case goes into the
  // environment block, while the share name in LinkInfo is upper-cased.
  EXPECT_EQ(p.env_target_ansi, "\\\\fileserver\\share\\dir\\file.txt");
  EXPECT_EQ(p.env_target_unicode, u"\\\\fileserver\\share\\dir\\file.txt");
}

TEST(ShellLinkEncoder, UncTargetWithNonAsciiNamesAddsTheUnicodeFields) {
  ParsedShellLink p = Parse(EncodeShellLink(Target("\\\\s\\Gemeinsam\xC3\xA9\\R\xC3\xA9sum\xC3\xA9.doc")));
  EXPECT_EQ(p.link_info_header_size, 0x24u);
  // Two more 32-bit offsets, for the Unicode names, stand before the name, so it moves from 0x14
  // to 0x1C.
  EXPECT_EQ(p.net_name_offset, 0x1Cu);
  EXPECT_EQ(p.net_name, "\\\\S\\GEMEINSAM\xE9");  // ASCII letters upper-cased only
  EXPECT_EQ(p.net_name_unicode, u"\\\\S\\GEMEINSAM\u00E9");
  EXPECT_EQ(p.common_path_suffix_unicode, u"R\u00E9sum\u00E9.doc");
  // Zero means that the field is not there: a UNC target has no local path to give.
  EXPECT_EQ(p.local_base_path_offset_unicode, 0u);
}

TEST(ShellLinkEncoder, VariableTargetKeepsTheTextInTheEnvironmentBlock) {
  LinkProperties props = Target("%ProgramFiles%\\App\\app.exe");
  props.working_directory = "%ProgramFiles%\\App";
  std::string b = EncodeShellLink(props);
  ParsedShellLink p = Parse(b);
  ASSERT_EQ(p.blocks.size(), 1u);
  // 8 bytes of size and signature, 260 of 8-bit text and 260 UTF-16 units: 8 + 260 + 520 = 788.
  EXPECT_EQ(p.blocks[0].size, 0x314u);
  EXPECT_EQ(p.blocks[0].signature, 0xA0000001u);
  std::string ansi = p.blocks[0].payload.substr(0, 260);
  // The text is 26 characters long and the rest of its fixed field has to be zero, so that no
  // stray bytes reach the file.
  EXPECT_EQ(ansi, std::string("%ProgramFiles%\\App\\app.exe") + std::string(260 - 26, '\0'));
  EXPECT_EQ(p.env_target_unicode, u"%ProgramFiles%\\App\\app.exe");
  // The UTF-16 copy starts at 260 and takes 26 * 2 = 52 bytes; what remains of its 520 must be
  // zero as well.
  EXPECT_EQ(p.blocks[0].payload.substr(260 + 52), std::string(520 - 52, '\0'));
  // The ID list and LinkInfo agree with what Windows will expand.
  EXPECT_EQ(p.id_list_path, u"C:\\Program Files\\App\\app.exe");
  EXPECT_EQ(p.local_base_path, "C:\\Program Files\\App\\app.exe");
  EXPECT_EQ(p.working_dir, u"%ProgramFiles%\\App");
}

TEST(ShellLinkEncoder, QuotesAroundAVariableTargetAreNotPartOfIt) {
  ParsedShellLink p = Parse(EncodeShellLink(Target("\"%ProgramFiles%\\a.exe\"")));
  EXPECT_EQ(p.env_target_unicode, u"%ProgramFiles%\\a.exe");
  EXPECT_EQ(p.local_base_path, "C:\\Program Files\\a.exe");
}

TEST(ShellLinkEncoder, TargetWithAMachineDependentVariableHasOnlyTheBlock) {
  // The second target mixes a variable that can be expanded with one that cannot, and the third
  // has its variable in the server name. One unknown variable is enough to drop both the ID list
  // and LinkInfo, as no fixed path can be given.
  for (const char* target : {"%USERPROFILE%\\Desktop\\a.txt", "%ProgramFiles%\\%APP%\\a.exe",
                             "\\\\%SERVER%\\share\\a.exe"}) {
    ParsedShellLink p = Parse(EncodeShellLink(Target(target)));
    EXPECT_EQ(p.id_list_offset, 0u) << target;
    EXPECT_EQ(p.link_info_offset, 0u) << target;
    EXPECT_EQ(p.env_target_ansi, target);
  }
}

TEST(ShellLinkEncoder, VariableTextThatDoesNotFitTheBlockIsWrittenAsIs) {
  // The block's field has 260 units including the NUL, so 259 characters are the most it can hold.
  // This target has 18 + 250 + 4 = 272.
  std::string target = "C:\\%ProgramFiles%\\" + std::string(250, 'x') + ".exe";  // 272 units
  ParsedShellLink p = Parse(EncodeShellLink(Target(target)));
  EXPECT_EQ(p.link_flags & kHasExpString, 0u);
  EXPECT_TRUE(p.blocks.empty());
  EXPECT_EQ(p.local_base_path, target);

  LinkProperties icon = Target("C:\\a.exe");
  // 13 + 250 = 263 characters, again past the 259 that fit; the icon then stands in the string
  // data alone.
  icon.icon_path = "%SystemRoot%\\" + std::string(250, 'i');
  p = Parse(EncodeShellLink(icon));
  EXPECT_EQ(p.link_flags & kHasExpIcon, 0u);
  EXPECT_EQ(Utf16ToUtf8(*p.icon_location), icon.icon_path);
}

TEST(ShellLinkEncoder, IconWithVariableGetsTheIconBlockAndKeepsItsIndexInTheHeader) {
  LinkProperties props = Target("C:\\a.exe");
  props.icon_path = "%SystemRoot%\\System32\\shell32.dll";
  props.icon_index = 3;
  ParsedShellLink p = Parse(EncodeShellLink(props));
  ASSERT_EQ(p.blocks.size(), 1u);
  EXPECT_EQ(p.blocks[0].signature, 0xA0000007u);
  EXPECT_EQ(p.icon_env_target_ansi, "%SystemRoot%\\System32\\shell32.dll");
  EXPECT_EQ(p.icon_env_target_unicode, u"%SystemRoot%\\System32\\shell32.dll");
  // The text with its variable is written twice, in the block and in the ordinary icon string.
  EXPECT_EQ(p.icon_location, u"%SystemRoot%\\System32\\shell32.dll");
  EXPECT_EQ(p.icon_index, 3);
}

TEST(ShellLinkEncoder, NonAsciiPathGetsTheUnicodeLinkInfoAndLongNames) {
  // The literals are broken up wherever a hex escape is followed by a letter from a to f, which
  // would otherwise be read as part of the escape. The escapes are the UTF-8 bytes of the path
  // written out below.
  LinkProperties props = Target("C:\\Donn\xC3\xA9" "es\\\xC3\x9C" "berpr\xC3\xBC" "fung\\\xE3\x83\x95\xE3\x82\xA1\xE3\x82\xA4\xE3\x83\xAB.exe");
  props.description = "\xC3\x9Cn\xC3\xAF" "c\xC3\xB6" "d\xC3\xA9 \xE2\x9C\x93";
  ParsedShellLink p = Parse(EncodeShellLink(props));
  std::u16string path = u"C:\\Donn\u00E9es\\\u00DCberpr\u00FCfung\\\u30D5\u30A1\u30A4\u30EB.exe";
  EXPECT_EQ(p.link_info_header_size, 0x24u);
  EXPECT_EQ(p.local_base_path_unicode, path);
  EXPECT_EQ(p.common_path_suffix_unicode, u"");
  EXPECT_EQ(p.local_base_path, "C:\\Donn\xE9" "es\\\xDC" "berpr\xFC" "fung\\????.exe");  // Windows-1252
  EXPECT_EQ(p.id_list_path, path);
  // The four katakana have no Windows-1252 form and become one question mark each; the real name
  // survives in the long name and in the Unicode path.
  EXPECT_EQ(p.items.back().primary_name, "????.exe");
  EXPECT_EQ(p.name, u"\u00DCn\u00EFc\u00F6d\u00E9 \u2713");
  // A Windows-1252 text (not valid UTF-8) reads as Windows-1252.
  props.description = "Caf\xE9 \x80";
  // E9 opens a three-byte UTF-8 sequence but a space follows it, so the text is not UTF-8; as
  // Windows-1252, 0x80 is the euro sign, U+20AC.
  EXPECT_EQ(Parse(EncodeShellLink(props)).name, u"Caf\u00E9 \u20AC");
}

TEST(ShellLinkEncoder, OtherTargetsAreRelativePathsOnly) {
  // None of these names a full location: two have no drive and no leading backslash, one starts at
  // the root of an unnamed drive, and \\server lacks a share.
  for (const char* target : {"app.exe", "sub\\app.exe", "\\tools\\app.exe", "\\\\server"}) {
    ParsedShellLink p = Parse(EncodeShellLink(Target(target)));
    EXPECT_EQ(p.link_flags, kIsUnicode | kHasRelativePath) << target;
    EXPECT_EQ(Utf16ToUtf8(*p.relative_path), target);
  }
}

TEST(ShellLinkEncoder, LongStringsKeepTheirCountsAndStopAt65535Units) {
  LinkProperties props = Target("C:\\a.exe");
  props.arguments = std::string(1500, 'a');
  std::string b = EncodeShellLink(props);
  ParsedShellLink p = Parse(b);
  // 1500 is 0x05DC, so both bytes of the count differ from zero and a swapped order would show.
  EXPECT_EQ(U16At(b, p.string_data_offset), 0x05DC);
  EXPECT_EQ(p.arguments->size(), 1500u);

  props.arguments = std::string(70000, 'a');
  // 65535 is the largest number the 16-bit count can state.
  EXPECT_EQ(Parse(EncodeShellLink(props)).arguments->size(), 65535u);
  // A surrogate pair is never cut in half.
  props.arguments = std::string(65534, 'a') + "\xF0\x9F\x98\x80";
  // The emoji takes two units, which makes 65536. A cut at 65535 would leave its first half alone,
  // so the whole pair is dropped.
  EXPECT_EQ(Parse(EncodeShellLink(props)).arguments->size(), 65534u);
}

// Plain ASCII text is written straight from its bytes; every other text is
// converted to UTF-16 first. Both ways must give the same bytes, whatever
// the target's shape: drive, UNC and relative targets with every rule of
// normalisation, variables, quotes, zero characters, texts past the limits
// of the ID list, the environment block and the string counts.
TEST(ShellLinkEncoder, AsciiTextIsWrittenAsConvertedTextIs) {
  // With the shortcut off, ASCII text takes the same conversion as other text; the results of that
  // way are the reference below.
  const ShellLinkEncoding converting_every_text{.ascii_shortcut = false};
  // The length of 13 counts the 8 characters of the path, the zero character and the four after
  // it.
  const std::string nul("C:\\a.exe\0junk", 13);
  const std::string long_name = "C:\\" + std::string(33000, 'n') + "\\" + std::string(33000, 'm');
  const char* targets[] = {
      "", "C:\\Program Files\\App\\app.exe", "c:/tools/a.exe", "C:", "c:x\\y", "C:\\", "C:\\Data\\Reports\\",
      "C:\\a\\.\\\\b.exe", "C:\\a\\b\\..\\..\\..\\c", "C:\\a\\..", "C:\\a\\.", "\\\\?\\C:\\x\\y.exe", "\\\\?\\",
      "\\\\fileserver\\share\\dir\\file.txt", "//server/share/", "\\\\s\\sh", "\\\\s\\sh\\..\\x",
      "\\\\s\\..\\a", "\\\\?\\UNC\\srv\\Share\\x", "\\\\?\\UNC\\", "\\\\?\\UNC\\srv", "\\\\server", "\\\\",
      "app.exe", "sub/app.exe", "\\tools\\app.exe", "\"C:\\q.exe\"", "\"", "\"\"",
      "%ProgramFiles%\\App\\app.exe", "\"%windir%\\a.exe\"", "%USERPROFILE%\\a.txt", "%SystemDrive%",
      "\\\\%SERVER%\\share\\a.exe", "%ProgramFiles%\\..\\..\\x", "C:\\100%\\x%.exe", "%%", "50% off",
      "%a/b%\\c", "C:\\Program Files\\Vendor\\%APP_NAME%.exe"};
  std::vector<std::string> all(std::begin(targets), std::end(targets));
  all.push_back(nul);
  all.push_back(long_name);
  all.push_back("C:\\%ProgramFiles%\\" + std::string(250, 'x'));  // too long for the block
  // 15 + 244 = 259 characters, which with the NUL fill the field of 260 exactly.
  all.push_back("%ProgramFiles%\\" + std::string(244, 'x'));      // just fits
  all.push_back("\\\\s\\share\\" + std::string(260, 'x'));          // UNC too long for the block
  for (const std::string& target : all) {
    LinkProperties p = FullDriveLink();
    p.target = target;
    p.icon_path = target;
    // Half of each target gives further odd texts without listing them, such as "%ProgramFiles"
    // with its closing percent sign cut off.
    p.working_directory = target.substr(0, target.size() / 2);
    EXPECT_EQ(EncodeShellLink(p), EncodeShellLink(p, converting_every_text)) << target.substr(0, 80);
  }
  LinkProperties other = FullDriveLink();
  other.description = std::string(70000, 'd');  // cut at 65535 units
  // An empty string has no entry in the string data, so this covers a gap between the strings
  // around it.
  other.arguments.clear();
  other.app_user_model_id = std::string("Co.App\0tail", 11);
  other.prevent_pinning = true;
  other.icon_path = "%SystemRoot%\\shell32.dll";
  EXPECT_EQ(EncodeShellLink(other), EncodeShellLink(other, converting_every_text));
}

// RunAsUser is the only bit "run as administrator" adds; the rest of the
// link is the same.
TEST(ShellLinkEncoder, RunAsAdminSetsTheRunAsUserFlag) {
  // p is a copy, so setting the flag on it below leaves the list untouched.
  for (LinkProperties p : {FullDriveLink(), Target("%USERPROFILE%\\a.exe"), LinkProperties{}}) {
    std::string plain = EncodeShellLink(p);
    p.run_as_admin = true;
    std::string admin = EncodeShellLink(p);
    EXPECT_EQ(U32At(admin, 0x14), U32At(plain, 0x14) | 0x2000u);
    // The flags take up 0x14 to 0x17; the comparison starts right behind them.
    EXPECT_EQ(admin.substr(0x18), plain.substr(0x18));
  }
}

std::string Le32(uint32_t v) {
  return std::string{static_cast<char>(v), static_cast<char>(v >> 8), static_cast<char>(v >> 16),
                     static_cast<char>(v >> 24)};
}

// The property store block, byte for byte: one serialized property storage
// of the AppUserModel format, the identifier (VT_LPWSTR: count with the NUL,
// the characters and the NUL padded to 4 bytes) before PreventPinning
// (VT_BOOL true padded to 4 bytes), each storage and value list ended by a
// zero size.
TEST(ShellLinkEncoder, PropertyStoreBlockLayout) {
  const std::string fmtid(reinterpret_cast<const char*>(kAppUserModelFormatId), 16);
  // Size 4, id 4, a zero byte, type 4, count 4 and 16 bytes of text make 33, or 0x21. "Co.App"
  // with its NUL is 7 units, 14 bytes, and needs two bytes of padding.
  const std::string id_odd = Le32(0x21) + Le32(5) + '\0' + std::string("\x1F\0\0\0", 4) + Le32(7) +
                             std::string("C\0o\0.\0A\0p\0p\0\0\0" "\0\0", 16);
  // "Co.Apps" with its NUL is 8 units, exactly 16 bytes, so the size is the same but no padding
  // follows.
  const std::string id_even = Le32(0x21) + Le32(5) + '\0' + std::string("\x1F\0\0\0", 4) + Le32(8) +
                              std::string("C\0o\0.\0A\0p\0p\0s\0\0\0", 16);
  const std::string pin = Le32(0x11) + Le32(9) + '\0' + std::string("\x0B\0\0\0\xFF\xFF\0\0", 8);
  // Each size counts its own four bytes. For the pin value alone, the version, format id, value
  // and end mark are 4 + 16 + 17 + 4 = 41 bytes, so the storage size is 45 and the block size 45 +
  // 12 = 57.
  auto block = [&](const std::string& values) {
    std::string storage = Le32(0x53505331) + fmtid + values + Le32(0);
    storage = Le32(static_cast<uint32_t>(storage.size() + 4)) + storage;
    return Le32(static_cast<uint32_t>(storage.size() + 12)) + Le32(0xA0000009) + storage + Le32(0);
  };
  struct Case {
    const char* id;
    bool pin;
    std::string block;
  } cases[] = {
      {"Co.App", true, block(id_odd + pin)},
      {"Co.Apps", false, block(id_even)},
      {"", true, block(pin)},
      {"", false, ""},
  };
  for (const auto& c : cases) {
    LinkProperties p = Target("C:\\a.exe");
    p.app_user_model_id = c.id;
    p.prevent_pinning = c.pin;
    std::string b = EncodeShellLink(p);
    // The same link without the two properties; its last four bytes, the terminal block, are cut
    // off below so that the expected block can go in between.
    std::string plain = EncodeShellLink(Target("C:\\a.exe"));
    // The block comes last, before the terminal block; nothing else changes.
    EXPECT_EQ(b, plain.substr(0, plain.size() - 4) + c.block + Le32(0)) << c.id << c.pin;
    ParsedShellLink parsed = Parse(b);
    EXPECT_EQ(parsed.properties.size(), (c.id[0] ? 1u : 0u) + (c.pin ? 1u : 0u));
  }
  // After the environment blocks when there are some.
  LinkProperties env = Target("%USERPROFILE%\\a.exe");
  env.icon_path = "%SystemRoot%\\a.ico";
  env.prevent_pinning = true;
  ParsedShellLink parsed = Parse(EncodeShellLink(env));
  // The three elements are indexed next, so a different count has to end the test here.
  ASSERT_EQ(parsed.blocks.size(), 3u);
  EXPECT_EQ(parsed.blocks[0].signature, 0xA0000001u);
  EXPECT_EQ(parsed.blocks[1].signature, 0xA0000007u);
  EXPECT_EQ(parsed.blocks[2].signature, 0xA0000009u);
}

// --- Golden files: representative links, byte for byte. ---
// Set LW_UPDATE_GOLDEN=1 to write them anew after a deliberate change (and
// check the new files with lnkinfo and the Wine loader: tests/e2e/cross_lnk.py).

struct Golden {
  const char* file;
  LinkProperties props;
};

// The records behind the stored files, one for each main shape of link. A new entry also needs its
// file, since the comparison fails on a missing one; a changed text needs that file written anew.
std::vector<Golden> GoldenLinks() {
  LinkProperties drive = FullDriveLink();
  LinkProperties unc = Target("\\\\fileserver\\share\\dir\\file.txt");
  unc.description = "Report on the share";
  LinkProperties env = Target("%ProgramFiles%\\App\\app.exe");
  env.working_directory = "%ProgramFiles%\\App";
  env.icon_path = "%SystemRoot%\\System32\\shell32.dll";
  env.icon_index = 3;
  env.show_command = 7;
  LinkProperties only = Target("C:\\Tools\\tool.exe");
  LinkProperties unicode = Target("C:\\Donn\xC3\xA9" "es\\\xE3\x83\x95\xE3\x82\xA1\xE3\x82\xA4\xE3\x83\xAB.exe");
  unicode.description = "\xC3\x9Cn\xC3\xAF" "c\xC3\xB6" "d\xC3\xA9 \xE2\x9C\x93 \xE3\x83\x86\xE3\x82\xB9\xE3\x83\x88";
  unicode.arguments = "--name \"Zo\xC3\xAB\"";
  LinkProperties elevated = Target("C:\\Program Files\\Acme\\acme.exe");
  elevated.run_as_admin = true;
  elevated.app_user_model_id = "Acme.Console.\xE2\x9C\x93";
  elevated.prevent_pinning = true;
  return {{"drive_all_fields.lnk", drive},
          {"elevated_taskbar.lnk", elevated},
          {"unc_target.lnk", unc},
          {"variable_target.lnk", env},
          {"only_target.lnk", only},
          {"non_ascii.lnk", unicode}};
}

TEST(ShellLinkGolden, EncoderOutputMatchesTheGoldenFiles) {
  // The variable counts as set whatever its value, even when it is empty.
  bool update = std::getenv("LW_UPDATE_GOLDEN") != nullptr;
  for (const Golden& g : GoldenLinks()) {
    std::string path = std::string(LW_SOURCE_DIR) + "/tests/data/lnk/" + g.file;
    std::string bytes = EncodeShellLink(g.props);
    if (update) {
      // Binary mode keeps the bytes as they are; in text mode Windows would put a carriage return
      // before each 0x0A. No comparison takes place in an update run.
      std::ofstream(path, std::ios::binary) << bytes;
      continue;
    }
    std::ifstream in(path, std::ios::binary);
    ASSERT_TRUE(in) << "missing golden file " << path;
    // The extra parentheses around the first argument stop the line from being taken as the
    // declaration of a function.
    std::string golden((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(bytes, golden) << g.file;
  }
}

// Each golden file reads back to the record it was made from.
TEST(ShellLinkGolden, GoldenFilesReadBackFieldByField) {
  for (const Golden& g : GoldenLinks()) {
    // Works on freshly encoded bytes; the test above is what ties those bytes to the files on
    // disk.
    ParsedShellLink p = Parse(EncodeShellLink(g.props));
    auto text = [](const std::optional<std::u16string>& s) { return s ? Utf16ToUtf8(*s) : std::string(); };
    EXPECT_EQ(text(p.name), g.props.description) << g.file;
    EXPECT_EQ(text(p.working_dir), g.props.working_directory) << g.file;
    EXPECT_EQ(text(p.arguments), g.props.arguments) << g.file;
    EXPECT_EQ(text(p.icon_location), g.props.icon_path) << g.file;
    EXPECT_EQ(p.icon_index, g.props.icon_index) << g.file;
    EXPECT_EQ(p.hotkey, g.props.hotkey) << g.file;
    // This holds for records whose show command the header stores unchanged. One with 2 would read
    // back as 7 and fail here.
    EXPECT_EQ(p.show_command, static_cast<uint32_t>(g.props.show_command)) << g.file;
    EXPECT_EQ((p.link_flags & kRunAsUser) != 0, g.props.run_as_admin) << g.file;
    // The order runs from the most faithful text to the least: the block keeps variables
    // unexpanded, the Unicode path keeps all characters, and the 8-bit path may hold question
    // marks in place of some.
    std::string target = p.env_target_unicode        ? Utf16ToUtf8(*p.env_target_unicode)
                         : p.local_base_path_unicode ? Utf16ToUtf8(*p.local_base_path_unicode)
                                                     : p.local_base_path;
    EXPECT_EQ(target, g.props.target) << g.file;
    // With a block present the ID list holds the expanded path, such as C:\Program Files for
    // %ProgramFiles%, which would not match the record's text.
    if (!p.id_list_path.empty() && !p.env_target_unicode) {
      EXPECT_EQ(Utf16ToUtf8(p.id_list_path), g.props.target) << g.file;
    }
  }
}

}  // namespace
}  // namespace lw::lnk
