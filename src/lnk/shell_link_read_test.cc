#include "lnk/shell_link_read.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "lnk/shell_link_encoder.h"
#include "lnk/shell_link_format.h"
#include "support/shell_link_reader.h"

namespace lw::lnk {
namespace {

std::string U16(uint16_t v) { return std::string{static_cast<char>(v), static_cast<char>(v >> 8)}; }
std::string U32(uint32_t v) { return U16(static_cast<uint16_t>(v)) + U16(static_cast<uint16_t>(v >> 16)); }
std::string Wide(std::u16string_view s) {
  std::string out;
  for (char16_t u : s) out += U16(u);
  return out;
}
uint32_t U32At(const std::string& b, size_t at) {
  uint32_t v = 0;
  for (int k = 3; k >= 0; --k) v = (v << 8) | static_cast<uint8_t>(b[at + k]);
  return v;
}
void PutU32(std::string& b, size_t at, uint32_t v) { b.replace(at, 4, U32(v)); }

LinkProperties Read(const std::string& bytes) {
  std::optional<LinkProperties> p = ReadShellLink(bytes);
  EXPECT_TRUE(p.has_value());
  return p.value_or(LinkProperties{});
}

ParsedShellLink Strict(const std::string& bytes) {
  std::string error;
  std::optional<ParsedShellLink> p = ParseShellLink(bytes, &error);
  EXPECT_TRUE(p.has_value()) << error;
  return p.value_or(ParsedShellLink{});
}

// The fields the lead's comparison names, for readable failures.
std::string Describe(const LinkProperties& p) {
  return "target=" + p.target + " args=" + p.arguments + " dir=" + p.working_directory + " desc=" + p.description +
         " icon=" + p.icon_path + "," + std::to_string(p.icon_index) + " show=" + std::to_string(p.show_command) +
         " hotkey=" + std::to_string(p.hotkey) + " admin=" + std::to_string(p.run_as_admin) +
         " aumid=" + p.app_user_model_id + " pin=" + std::to_string(p.prevent_pinning);
}

LinkProperties Target(const std::string& target) {
  LinkProperties p;
  p.target = target;
  return p;
}

LinkProperties FullDriveLink() {
  LinkProperties p;
  p.target = "C:\\Program Files\\App\\app.exe";
  p.arguments = "--profile default --verbose";
  p.working_directory = "C:\\Program Files\\App";
  p.description = "App shortcut 1";
  p.icon_path = "C:\\Program Files\\App\\app.exe";
  p.icon_index = 2;
  p.show_command = 3;
  p.hotkey = 0x0641;
  p.run_as_admin = true;
  p.app_user_model_id = "Company.Product";
  p.prevent_pinning = true;
  return p;
}

// --- Read(Encode(p)): the canonical form of p, and a fixed point. ---

TEST(ShellLinkRead, ReadingWhatTheEncoderWroteGivesTheCanonicalProperties) {
  struct Case {
    const char* name;
    LinkProperties given;
    LinkProperties canonical;
  };
  auto with = [](LinkProperties p, auto&& change) {
    change(p);
    return p;
  };
  LinkProperties full = FullDriveLink();
  Case cases[] = {
      {"every property", full, full},
      {"nothing", LinkProperties{}, LinkProperties{}},
      {"drive letter and separators", Target("c:/tools/./x/../a.exe"), Target("C:\\tools\\a.exe")},
      {"quoted target", Target("\"C:\\Program Files\\a.exe\""), Target("C:\\Program Files\\a.exe")},
      {"folder", Target("C:\\Data\\Reports\\"), Target("C:\\Data\\Reports\\")},
      {"drive root", Target("d:"), Target("D:\\")},
      {"long-path prefix", Target("\\\\?\\C:\\x\\y.exe"), Target("C:\\x\\y.exe")},
      {"UNC", Target("\\\\fileserver\\share\\dir\\file.txt"), Target("\\\\fileserver\\share\\dir\\file.txt")},
      {"UNC share", Target("\\\\fileserver\\share"), Target("\\\\fileserver\\share\\")},
      {"UNC folder", Target("//fileserver/share/dir/"), Target("\\\\fileserver\\share\\dir\\")},
      {"standard variable kept as written", Target("%ProgramFiles%\\App\\app.exe"),
       Target("%ProgramFiles%\\App\\app.exe")},
      {"other variable kept as written", Target("\"%USERPROFILE%/notes.txt\""), Target("%USERPROFILE%/notes.txt")},
      {"quotes within quotes", Target("\"\"\"C:\\a.exe\"\"\""), Target("C:\\a.exe")},
      // Three slashes make a share on a server named "?", which reads back as
      // "\\?\..." and must not turn into a long-path prefix when written again.
      {"variables too long for the environment block",
       Target("///?/srv/" + std::string(260, 'v') + "\\%TEMP%"),
       Target("SRV\\" + std::string(260, 'v') + "\\%TEMP%")},
      {"a quoted name on a share named \"?\" behind a long-path prefix", Target("//?////?/\"x\"\"\""),
       Target("x\"\"")},
      {"a folder with variables one separator too long for the environment block",
       Target("C:\\" + std::string(253, 'v') + "%T%\\"), Target("C:\\" + std::string(253, 'v') + "%T%\\")},
      {"relative", Target("sub/app.exe"), Target("sub\\app.exe")},
      {"target cut at its zero", Target(std::string("C:\\a.exe\0junk", 13)), Target("C:\\a.exe")},
      {"minimised as the format has it", with(Target("C:\\a.exe"), [](auto& p) { p.show_command = 2; }),
       with(Target("C:\\a.exe"), [](auto& p) { p.show_command = 7; })},
      {"unknown show command", with(Target("C:\\a.exe"), [](auto& p) { p.show_command = 5; }), Target("C:\\a.exe")},
      {"Windows-1252 text as UTF-8",
       with(LinkProperties{}, [](auto& p) { p.description = "Caf\xE9 \x80"; p.app_user_model_id = "Zo\xEB"; }),
       with(LinkProperties{}, [](auto& p) { p.description = "Caf\xC3\xA9 \xE2\x82\xAC"; p.app_user_model_id = "Zo\xC3\xAB"; })},
      {"text cut at its zero",
       with(LinkProperties{}, [](auto& p) { p.arguments = std::string("/a\0/b", 5); p.app_user_model_id = std::string("A\0B", 3); }),
       with(LinkProperties{}, [](auto& p) { p.arguments = "/a"; p.app_user_model_id = "A"; })},
      {"icon with a variable", with(Target("C:\\a.exe"), [](auto& p) { p.icon_path = "%SystemRoot%\\shell32.dll"; p.icon_index = -3; }),
       with(Target("C:\\a.exe"), [](auto& p) { p.icon_path = "%SystemRoot%\\shell32.dll"; p.icon_index = -3; })},
      {"identifier alone", with(LinkProperties{}, [](auto& p) { p.app_user_model_id = "Acme.Tool.\xE2\x9C\x93"; }),
       with(LinkProperties{}, [](auto& p) { p.app_user_model_id = "Acme.Tool.\xE2\x9C\x93"; })},
      {"pinning alone", with(LinkProperties{}, [](auto& p) { p.prevent_pinning = true; }),
       with(LinkProperties{}, [](auto& p) { p.prevent_pinning = true; })},
  };
  for (const auto& c : cases) {
    LinkProperties once = Read(EncodeShellLink(c.given));
    EXPECT_EQ(Describe(once), Describe(c.canonical)) << c.name;
    EXPECT_EQ(once, c.canonical) << c.name;
    // The canonical form writes the same link again.
    EXPECT_EQ(EncodeShellLink(once), EncodeShellLink(c.canonical)) << c.name;
    EXPECT_EQ(Read(EncodeShellLink(once)), once) << c.name;
  }
}

// --- Links other programs wrote. ---

// The pieces of one of our links, to put other writers' shapes together.
struct Pieces {
  std::string header, id_list, link_info, strings, blocks;  // blocks without the terminal
  explicit Pieces(const LinkProperties& p) {
    std::string b = EncodeShellLink(p);
    ParsedShellLink s = Strict(b);
    header = b.substr(0, 0x4C);
    size_t li = s.link_info_offset ? s.link_info_offset : s.string_data_offset;
    if (s.id_list_offset) id_list = b.substr(s.id_list_offset, li - s.id_list_offset);
    if (s.link_info_offset) link_info = b.substr(s.link_info_offset, s.link_info_size);
    size_t first_block = s.blocks.empty() ? s.terminal_offset : s.blocks.front().offset;
    strings = b.substr(s.string_data_offset, first_block - s.string_data_offset);
    blocks = b.substr(first_block, s.terminal_offset - first_block);
  }
  uint32_t Flags() const { return U32At(header, 0x14); }
  std::string With(uint32_t flags, const std::string& rest) const {
    std::string h = header;
    PutU32(h, 0x14, flags);
    return h + rest;
  }
};

TEST(ShellLinkRead, TargetFromEachStructureOtherWritersLeaveAlone) {
  LinkProperties props = FullDriveLink();
  Pieces p(props);
  LinkProperties want = Read(EncodeShellLink(props));
  // LinkInfo alone, and the ID list alone.
  EXPECT_EQ(Read(p.With(p.Flags() & ~kHasLinkTargetIdList, p.link_info + p.strings + p.blocks + U32(0))), want);
  EXPECT_EQ(Read(p.With(p.Flags() & ~kHasLinkInfo, p.id_list + p.strings + p.blocks + U32(0))), want);
  // RelativePath alone (a bare name beside the link).
  Pieces rel(Target("app.exe"));
  EXPECT_EQ(Read(rel.With(rel.Flags(), rel.strings + U32(0))).target, "app.exe");

  // A network link without the environment block: net name + "\" + suffix.
  Pieces unc(Target("\\\\fileserver\\share\\dir\\file.txt"));
  EXPECT_EQ(Read(unc.With(unc.Flags() & ~kHasExpString, unc.link_info + unc.strings + U32(0))).target,
            "\\\\FILESERVER\\SHARE\\dir\\file.txt");
  // The environment block counts only with HasExpString.
  EXPECT_EQ(Read(unc.With(unc.Flags() & ~kHasExpString, unc.link_info + unc.strings + unc.blocks + U32(0))).target,
            "\\\\FILESERVER\\SHARE\\dir\\file.txt");
  // An environment block whose UTF-16 half is empty: the 8-bit half.
  Pieces env(Target("%USERPROFILE%\\a.txt"));
  std::string blocks = env.blocks;
  blocks.replace(8 + 260, 520, std::string(520, '\0'));
  EXPECT_EQ(Read(env.With(env.Flags(), env.strings + blocks + U32(0))).target, "%USERPROFILE%\\a.txt");
}

TEST(ShellLinkRead, EightBitStringsAndCountsThatIncludeTheNul) {
  Pieces p(Target("C:\\a.exe"));
  auto ansi = [](const std::string& s) { return U16(static_cast<uint16_t>(s.size())) + s; };
  auto wide = [](std::u16string_view s) { return U16(static_cast<uint16_t>(s.size())) + Wide(s); };
  uint32_t strings = kHasName | kHasWorkingDir | kHasArguments | kHasIconLocation;
  // IsUnicode clear: Windows-1252 text.
  std::string narrow = p.With((p.Flags() | strings) & ~kIsUnicode,
                              p.id_list + p.link_info + ansi("Caf\xE9") + ansi("C:\\W\xFC") + ansi("/x \x80") +
                                  ansi("C:\\i.ico") + U32(0));
  LinkProperties got = Read(narrow);
  EXPECT_EQ(got.description, "Caf\xC3\xA9");
  EXPECT_EQ(got.working_directory, "C:\\W\xC3\xBC");
  EXPECT_EQ(got.arguments, "/x \xE2\x82\xAC");
  EXPECT_EQ(got.icon_path, "C:\\i.ico");
  EXPECT_EQ(got.target, "C:\\a.exe");
  // The shell's writers count the NUL and write empty strings as one NUL.
  std::string counted = p.With(p.Flags() | strings, p.id_list + p.link_info + wide(std::u16string(u"Desc\0", 5)) +
                                                        wide(std::u16string(u"\0", 1)) + wide(u"") +
                                                        wide(std::u16string(u"i.ico\0", 6)) + U32(0));
  got = Read(counted);
  EXPECT_EQ(got.description, "Desc");
  EXPECT_EQ(got.working_directory, "");
  EXPECT_EQ(got.arguments, "");
  EXPECT_EQ(got.icon_path, "i.ico");
}

TEST(ShellLinkRead, UnknownBlocksNoTerminalAndTrailingBytesAreRead) {
  LinkProperties props = FullDriveLink();
  std::string good = EncodeShellLink(props);
  LinkProperties want = Read(good);
  std::string body = good.substr(0, good.size() - 4);
  std::string tracker = U32(0x60) + U32(0xA0000003) + std::string(0x58, 'x');
  std::string known_folder = U32(0x1C) + U32(0xA000000B) + std::string(0x14, '\x01');
  std::string oddball = U32(0x0C) + U32(0x12345678) + U32(7);
  for (const std::string& bytes : {body + tracker + known_folder + oddball + U32(0),  // unknown blocks
                                   body,                                               // no terminal block
                                   good + std::string(37, '\xCC'),                     // bytes after the end
                                   body + U32(2),                                      // a size 1..3 ends the data
                                   body + U32(0x400) + U32(0xA0000003) + "cut"}) {    // a block cut short
    EXPECT_EQ(Read(bytes), want) << bytes.size();
  }
  // The strict reader refuses all but the first.
  EXPECT_TRUE(ParseShellLink(body + tracker + known_folder + oddball + U32(0)).has_value());
  EXPECT_FALSE(ParseShellLink(body).has_value());
  EXPECT_FALSE(ParseShellLink(good + "x").has_value());
}

// An ID list as Windows 7 and later write it: BEEF0004 extensions of version
// 8 and 9 (more fields before the long name), and no LinkInfo.
TEST(ShellLinkRead, WindowsBeef0004VersionsGiveTheLongNames) {
  auto file_entry = [](uint8_t type, const std::string& short_name, std::u16string_view long_name, uint16_t version,
                       int size_error = 0) {
    std::string item = std::string(1, static_cast<char>(type)) + '\0' + U32(0) + U32(0) + U16(type == 0x31 ? 0x10 : 0x20);
    item += short_name + '\0';
    if ((item.size() + 2) % 2) item += '\0';
    size_t ext_at = 2 + item.size();
    std::string ext = U16(0) + U16(version) + U32(kFileEntryExtensionSignature) + U32(0) + U32(0) +
                      U16(version >= 9 ? 0x2E : 0x2A) + U16(0) + std::string(8, '\x07') + std::string(8, '\0') +
                      U16(0);
    if (version >= 9) ext += U32(0);
    ext += U32(0);  // version 8 and later
    ext += Wide(long_name) + U16(0) + U16(static_cast<uint16_t>(ext_at));
    ext.replace(0, 2, U16(static_cast<uint16_t>(ext.size() + size_error)));
    item += ext;
    return U16(static_cast<uint16_t>(item.size() + 2)) + item;
  };
  auto link = [](const std::string& items) {
    std::string header = EncodeShellLink(LinkProperties{}).substr(0, 0x4C);
    PutU32(header, 0x14, kHasLinkTargetIdList | kIsUnicode);
    return header + U16(static_cast<uint16_t>(items.size())) + items + U32(0);
  };
  std::string drive = U16(0x14) + "\x1F\x50" + std::string(reinterpret_cast<const char*>(kMyComputerClsid), 16) +
                      U16(0x19) + "\x2F" "C:\\" + std::string(19, '\0') +
                      file_entry(0x31, "PROGRA~1", u"Program Files", 9) + file_entry(0x31, "DONNE~1", u"Donn\u00E9es", 8);
  std::string bytes = link(drive + file_entry(0x32, "APP~1.EXE", u"\u30D5\u30A1.exe", 9) + U16(0));
  ParsedShellLink strict = Strict(bytes);  // well-formed, just not ours
  ASSERT_EQ(strict.items.size(), 5u);
  EXPECT_EQ(strict.items[2].extension_version, 9);
  EXPECT_EQ(Read(bytes).target, "C:\\Program Files\\Donn\xC3\xA9" "es\\\xE3\x83\x95\xE3\x82\xA1.exe");
  // A folder item last: a folder target.
  EXPECT_EQ(Read(link(drive + U16(0))).target, "C:\\Program Files\\Donn\xC3\xA9" "es\\");
  // A damaged extension costs only its long name: the short name stands in.
  std::string damaged = link(drive + file_entry(0x32, "APP~1.EXE", u"\u30D5\u30A1.exe", 9, 2) + U16(0));
  EXPECT_FALSE(ParseShellLink(damaged).has_value());
  EXPECT_EQ(Read(damaged).target, "C:\\Program Files\\Donn\xC3\xA9" "es\\APP~1.EXE");
}

TEST(ShellLinkRead, PropertyStoresOfOtherWriters) {
  // Two storages, the string-named one first and a foreign format, values
  // in any order, a VT_BOOL false and the identifier after it.
  auto storage = [](const std::string& fmtid, const std::string& values) {
    std::string body = U32(0x53505331) + fmtid + values + U32(0);
    return U32(static_cast<uint32_t>(body.size() + 4)) + body;
  };
  auto int_value = [](uint32_t id, uint16_t vt, const std::string& v) {
    std::string body = U32(id) + '\0' + U16(vt) + U16(0) + v;
    return U32(static_cast<uint32_t>(body.size() + 4)) + body;
  };
  std::string aumid(reinterpret_cast<const char*>(kAppUserModelFormatId), 16);
  std::string named("\x05\xD5\xCD\xD5\x9C\x2E\x1B\x10\x93\x97\x08\x00\x2B\x2C\xF9\xAE", 16);
  std::string other(16, '\x42');
  // A string-named value: size, name size, reserved, name, typed value.
  std::string name_value = U32(10) + '\0' + Wide(std::u16string(u"Name\0", 5)) + U16(0x1F) + U16(0) + U32(3) +
                           Wide(u"ab") + U16(0) + U16(0);
  name_value = U32(static_cast<uint32_t>(name_value.size() + 4)) + name_value;
  std::string store = storage(named, name_value) + storage(other, int_value(5, 0x1F, U32(2) + Wide(u"x") + U16(0) + U32(0))) +
                      storage(aumid, int_value(9, 0x0B, U16(0) + U16(0)) +
                                         int_value(5, 0x1F, U32(6) + Wide(u"Acme.") + U16(0) + U32(0)) +
                                         int_value(26, 0x48, std::string(16, '\x11'))) +
                      U32(0);
  std::string block = U32(static_cast<uint32_t>(store.size() + 8)) + U32(kPropertyStoreBlockSignature) + store;
  std::string good = EncodeShellLink(Target("C:\\a.exe"));
  LinkProperties got = Read(good.substr(0, good.size() - 4) + block + U32(0));
  EXPECT_EQ(got.app_user_model_id, "Acme.");
  EXPECT_FALSE(got.prevent_pinning);
  EXPECT_EQ(got.target, "C:\\a.exe");
  // A store that runs past its block is left out; the rest of the link reads.
  std::string broken = U32(0x30) + U32(kPropertyStoreBlockSignature) + U32(0x400) + U32(0x53505331) + aumid +
                       std::string(0x30 - 28, '\0');
  got = Read(good.substr(0, good.size() - 4) + broken + U32(0));
  EXPECT_EQ(got.app_user_model_id, "");
  EXPECT_EQ(got.target, "C:\\a.exe");
}

TEST(ShellLinkRead, DamageInsideAStructureCostsOnlyThatPart) {
  LinkProperties props = FullDriveLink();
  std::string good = EncodeShellLink(props);
  ParsedShellLink s = Strict(good);
  // A BEEF0004 extension two bytes too long: the ID list loses its long
  // names, LinkInfo still gives the target.
  std::string bad_ext = good;
  size_t ext = s.items[2].offset + 28;
  bad_ext[ext] = static_cast<char>(bad_ext[ext] + 2);
  EXPECT_EQ(Read(bad_ext), Read(good));
  // LinkInfo offsets pointing outside it: the ID list gives the target.
  std::string bad_info = good;
  PutU32(bad_info, s.link_info_offset + 16, 0x7000);  // LocalBasePathOffset
  EXPECT_EQ(Read(bad_info).target, props.target);
}

TEST(ShellLinkRead, BytesThatCannotBeFollowedAreNoLink) {
  std::string good = EncodeShellLink(FullDriveLink());
  ParsedShellLink s = Strict(good);
  auto patched = [&](size_t at, uint32_t v, int bytes) {
    std::string b = good;
    b.replace(at, bytes, U32(v).substr(0, bytes));
    return b;
  };
  struct Case {
    const char* name;
    std::string bytes;
  } cases[] = {
      {"empty", ""},
      {"text", "[InternetShortcut]\r\nURL=https://example/\r\n"},
      {"header only half there", good.substr(0, 0x30)},
      {"header size", patched(0, 0x4D, 4)},
      {"class id", patched(4, 0x00021402, 4)},
      {"ID list past the end", patched(s.id_list_offset, 0xFFF0, 2)},
      {"LinkInfo past the end", patched(s.link_info_offset, 0x10000, 4)},
      {"string count past the end", patched(s.string_data_offset, 0xFFFF, 2)},
      {"cut in the strings", good.substr(0, s.string_data_offset + 5)},
  };
  for (const auto& c : cases) {
    EXPECT_FALSE(ReadShellLink(c.bytes).has_value()) << c.name;
  }
}

TEST(ShellLinkRead, HeaderCheckBeforeDeleting) {
  std::string good = EncodeShellLink(Target("C:\\a.exe"));
  struct Case {
    std::string bytes;
    bool link;
  } cases[] = {
      {good, true},
      {good.substr(0, 20), true},  // a link cut short is still a link
      {good.substr(0, 19), false},
      {"", false},
      {std::string("\x4C\0\0\0", 4) + std::string(16, '\0'), false},
      {"[InternetShortcut]\r\nURL=x\r\n", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(HasShellLinkHeader(c.bytes), c.link) << c.bytes.size();
  }
}

std::string ReadGolden(const std::string& name) {
  std::string path = std::string(LW_SOURCE_DIR) + "/tests/data/lnk/" + name;
  std::ifstream in(path, std::ios::binary);
  EXPECT_TRUE(in) << "missing " << path;
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The Cyrillic letters of code page 1251, enough for the tests.
std::u16string Cp1251(std::string_view text) {
  std::u16string out;
  for (char c : text) {
    const uint8_t b = static_cast<uint8_t>(c);
    out.push_back(b >= 0xC0 ? static_cast<char16_t>(0x410 + b - 0xC0) : static_cast<char16_t>(b));
  }
  return out;
}

// Links the Windows build wrote under Wine (tests/data/lnk/wine/), read back
// as the same properties as the encoder's links for the same records, except
// what Wine's writer does not keep (see each case). The link saver of an ANSI
// run hands its text over through IShellLinkA, that of a Unicode run through
// IShellLinkW; Wine keeps LinkInfo's path in the code page alone ("?" or a
// look-alike for what it lacks) and the exact names in the ID list.
//   unicode_run.lnk                   a Unicode run, code page 1252
//   cp1251_ansi_run.lnk               an ANSI run in code page 1251
//   cp1251_unicode_run_best_fit.lnk   a Unicode run, code page 1251 ("é" is
//                                     "e" in LinkInfo)
TEST(ShellLinkRead, WineWrittenLinksReadLikeOurs) {
  struct Case {
    const char* file;
    LinkProperties props;
  };
  auto with = [](LinkProperties p, auto&& change) {
    change(p);
    return p;
  };
  LinkProperties full = FullDriveLink();
  full.run_as_admin = false;  // Wine 8 does not save these three
  full.app_user_model_id.clear();
  full.prevent_pinning = false;
  Case cases[] = {
      {"drive_all_fields.lnk", full},
      {"unc.lnk", with(Target("\\\\fileserver\\share\\dir\\file.txt"), [](auto& p) { p.description = "On the share"; })},
      {"folder.lnk", with(Target("C:\\Data\\Reports\\"), [](auto& p) { p.description = "Reports"; })},
      {"icon_variable_minimised.lnk", with(Target("C:\\Apps\\Viewer\\viewer.exe"), [](auto& p) {
         p.icon_path = "%SystemRoot%\\System32\\shell32.dll";
         p.icon_index = 3;
         p.show_command = 2;
       })},
      {"hotkey_minimised.lnk", with(Target("C:\\Tools\\admin.exe"), [](auto& p) { p.show_command = 7; p.hotkey = 0x0370; })},
      {"unicode_run.lnk", with(Target("C:\\Программы\\日本\\прог.exe"), [](auto& p) {
         p.arguments = "--имя \"名前\"";
         p.working_directory = "C:\\Программы";
         p.description = "Ярлык 日本";
         p.icon_path = "C:\\Программы\\日本\\значок.ico";
         p.icon_index = 2;
       })},
      {"cp1251_ansi_run.lnk", with(Target("C:\\Программы\\прог.exe"), [](auto& p) {
         p.working_directory = "C:\\Программы";
         p.description = "Описание";
       })},
      {"cp1251_unicode_run_best_fit.lnk", Target("C:\\Program Files\\Café\\café.exe")},
  };
  for (const auto& c : cases) {
    std::string bytes = ReadGolden(std::string("wine/") + c.file);
    EXPECT_EQ(Describe(Read(bytes)), Describe(Read(EncodeShellLink(c.props)))) << c.file;
  }
}

// 8-bit text is in the code page of the machine that wrote the link: read
// through the decoder given, Windows-1252 when none is.
TEST(ShellLinkRead, EightBitTextThroughTheWritersCodePage) {
  // Wine's link of an ANSI run in code page 1251 without its ID list:
  // LinkInfo's 8-bit path alone says where the target is.
  std::string bytes = ReadGolden("wine/cp1251_ansi_run.lnk");
  ParsedShellLink s = Strict(bytes);
  ASSERT_NE(s.id_list_offset, 0u);
  bytes.erase(s.id_list_offset, 2 + s.id_list_size);
  PutU32(bytes, 0x14, s.link_flags & ~kHasLinkTargetIdList);
  EXPECT_EQ(Read(bytes).target, "C:\\Ïðîãðàììû\\ïðîã.exe");
  EXPECT_EQ(ReadShellLink(bytes, Cp1251).value_or(LinkProperties{}).target, "C:\\Программы\\прог.exe");

  // Strings when IsUnicode is clear.
  Pieces p(Target("C:\\a.exe"));
  std::string narrow = p.With((p.Flags() | kHasName) & ~kIsUnicode,
                              p.id_list + p.link_info + U16(4) + "\xCE\xEF\xE8\xF1" + U32(0));
  EXPECT_EQ(ReadShellLink(narrow, Cp1251).value_or(LinkProperties{}).description, "Опис");
}

// An 8-bit LinkInfo path gives way to the ID list's long names only where it
// lost characters to its code page; any other difference keeps LinkInfo's.
TEST(ShellLinkRead, IdListNamesRestoreOnlyLostCharacters) {
  const std::string id_list = Pieces(Target("C:\\Café\\a.exe")).id_list;
  struct Case {
    const char* link_info_target;
    const char* read;
  } cases[] = {
      {"C:\\Cafe\\a.exe", "C:\\Café\\a.exe"},  // a look-alike
      {"C:\\Caf?\\a.exe", "C:\\Café\\a.exe"},  // a question mark
      {"C:\\Cafe\\b.exe", "C:\\Cafe\\b.exe"},  // another name
      {"C:\\Caf\\a.exe", "C:\\Caf\\a.exe"},    // another length
      {"C:\\Cafè\\a.exe", "C:\\Cafè\\a.exe"},  // its UTF-16 twin is exact
  };
  for (const Case& c : cases) {
    Pieces info(Target(c.link_info_target));
    EXPECT_EQ(Read(info.With(info.Flags(), id_list + info.link_info + U32(0))).target, c.read)
        << c.link_info_target;
  }
}

}  // namespace
}  // namespace lw::lnk
