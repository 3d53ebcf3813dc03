#include "lnk/shell_object.h"

#include <gtest/gtest.h>

#include <string>

#include "lnk/shell_link_encoder.h"
#include "lnk/shell_link_format.h"
#include "lnk/shell_link_read.h"
#include "support/shell_link_reader.h"

namespace lw::lnk {
namespace {

std::string Bytes(const ClassId& id) { return std::string(id.begin(), id.end()); }

constexpr ClassId kThisPc = {0xE0, 0x4F, 0xD0, 0x20, 0xEA, 0x3A, 0x69, 0x10,
                             0xA2, 0xD8, 0x08, 0x00, 0x2B, 0x30, 0x30, 0x9D};

TEST(ShellObjectName, ReadsBothSpellingsAndRefusesAnythingElseAfterThePrefix) {
  struct Case {
    const char* text;
    ShellObjectName::Kind kind;
  } cases[] = {
      {"::{20D04FE0-3AEA-1069-A2D8-08002B30309D}", ShellObjectName::kClassId},
      {"::{20d04fe0-3aea-1069-a2d8-08002b30309d}", ShellObjectName::kClassId},
      {"shell:::{20D04FE0-3AEA-1069-A2D8-08002B30309D}", ShellObjectName::kClassId},
      {"SHELL:::{20D04FE0-3AEA-1069-A2D8-08002B30309D}", ShellObjectName::kClassId},
      {"\"::{20D04FE0-3AEA-1069-A2D8-08002B30309D}\"", ShellObjectName::kClassId},
      {"::20D04FE0-3AEA-1069-A2D8-08002B30309D", ShellObjectName::kMalformed},    // no braces
      {"::{20D04FE0-3AEA-1069-A2D8-08002B30309}", ShellObjectName::kMalformed},   // a digit short
      {"::{20D04FE0-3AEA-1069-A2D8-08002B30309G}", ShellObjectName::kMalformed},  // not hex
      {"::{20D04FE03-AEA-1069-A2D8-08002B30309D}", ShellObjectName::kMalformed},  // dash misplaced
      {"::{20D04FE0-3AEA-1069-A2D8-08002B30309D}\\x", ShellObjectName::kMalformed},
      {"::", ShellObjectName::kMalformed},
      {"shell:::", ShellObjectName::kMalformed},
      {"shell:Desktop", ShellObjectName::kNotShellObject},
      {"C:\\::{20D04FE0-3AEA-1069-A2D8-08002B30309D}", ShellObjectName::kNotShellObject},
      {":x", ShellObjectName::kNotShellObject},
      {"", ShellObjectName::kNotShellObject},
  };
  for (const Case& c : cases) {
    const ShellObjectName name = ParseShellObjectName(c.text);
    EXPECT_EQ(name.kind, c.kind) << c.text;
    if (c.kind == ShellObjectName::kClassId) {
      EXPECT_EQ(name.clsid, kThisPc) << c.text;
    }
  }
}

TEST(ShellObjectName, CanonicalTextIsUpperCaseAndReadsBackToTheSameClass) {
  for (const ShellObject& object : KnownShellObjects()) {
    const std::string text = ShellObjectTarget(object.clsid);
    EXPECT_EQ(ParseShellObjectName(text).clsid, object.clsid) << text;
    EXPECT_EQ(ShellParsingName("shell:" + text), text);
  }
  EXPECT_EQ(ShellObjectTarget(kThisPc), "::{20D04FE0-3AEA-1069-A2D8-08002B30309D}");
  EXPECT_EQ(ShellParsingName("::{20d04fe0-3aea-1069-a2d8-08002b30309d}"),
            "::{20D04FE0-3AEA-1069-A2D8-08002B30309D}");
  EXPECT_EQ(ShellParsingName("::{nope}"), std::nullopt);
  EXPECT_EQ(ShellParsingName("C:\\x.exe"), std::nullopt);
}

// The root items Windows gives the objects the documents name: the class id
// of each as Microsoft publishes it, and the sort index libfwsi's table gives.
TEST(ShellObjectTable, HoldsTheDocumentedObjectsWithTheirSortIndex) {
  struct Case {
    const char* text;
    uint8_t sort_index;
  } cases[] = {
      {"::{20D04FE0-3AEA-1069-A2D8-08002B30309D}", 0x50},  // This PC
      {"::{645FF040-5081-101B-9F08-00AA002F954E}", 0x60},  // Recycle Bin
      {"::{26EE0668-A00A-44D7-9371-BEB064C98683}", 0x70},  // Control Panel
      {"::{F02C1A0D-BE21-4350-88B0-7367FC96EF3C}", 0x58},  // Network
      {"::{59031A47-3F72-44A7-89C5-5595FE6B30EE}", 0x44},  // the user's files folder
  };
  ASSERT_EQ(KnownShellObjects().size(), std::size(cases));
  for (const Case& c : cases) {
    const ShellObject* object = FindShellObject(ParseShellObjectName(c.text).clsid);
    ASSERT_NE(object, nullptr) << c.text;
    EXPECT_EQ(object->sort_index, c.sort_index) << c.text;
  }
  EXPECT_EQ(FindShellObject(ParseShellObjectName("::{21EC2020-3AEA-1069-A2DD-08002B30309D}").clsid), nullptr);
}

// One root item and the terminal ID, no LinkInfo, no path anywhere; the
// other properties as for a file.
TEST(ShellObjectLink, IsOneRootItemAndNoLinkInfo) {
  LinkProperties p;
  p.target = "shell:::{645ff040-5081-101b-9f08-00aa002f954e}";
  p.arguments = "/x";
  p.description = "Bin";
  p.icon_path = "C:\\Windows\\System32\\shell32.dll";
  p.icon_index = 31;
  p.hotkey = 0x0642;
  const std::string b = EncodeShellLink(p);
  const std::string recycle_bin("\x40\xF0\x5F\x64\x81\x50\x1B\x10\x9F\x08\x00\xAA\x00\x2F\x95\x4E", 16);
  EXPECT_EQ(b.substr(0x4C, 2 + 0x16),
            std::string("\x16\x00\x14\x00\x1F\x60", 6) + recycle_bin + std::string("\x00\x00", 2));

  std::string error;
  const std::optional<ParsedShellLink> parsed = ParseShellLink(b, &error);
  ASSERT_TRUE(parsed) << error;
  EXPECT_EQ(parsed->link_flags, kHasLinkTargetIdList | kHasName | kHasArguments | kHasIconLocation | kIsUnicode);
  EXPECT_EQ(parsed->file_attributes, 0u);  // no file
  EXPECT_EQ(parsed->link_info_offset, 0u);
  EXPECT_FALSE(parsed->relative_path);
  EXPECT_TRUE(parsed->blocks.empty());  // no environment block either
  ASSERT_EQ(parsed->items.size(), 1u);

  const std::optional<LinkProperties> back = ReadShellLink(b);
  ASSERT_TRUE(back);
  LinkProperties expected = p;
  expected.target = "::{645FF040-5081-101B-9F08-00AA002F954E}";
  EXPECT_EQ(*back, expected);
}

// The reader gives the object back whatever the sort index (Wine's shell
// writes 0) and whatever a longer root item holds after the class id, and
// the encoder writes a class it does not know with 0, as Wine does.
TEST(ShellObjectLink, ReaderTakesAnySortIndexAndEncoderWritesZeroForAnUnknownClass) {
  LinkProperties p;
  p.target = "::{20D04FE0-3AEA-1069-A2D8-08002B30309D}";
  std::string b = EncodeShellLink(p);
  ASSERT_EQ(static_cast<uint8_t>(b[0x4C + 5]), 0x50);
  b[0x4C + 5] = 0;
  EXPECT_EQ(ReadShellLink(b)->target, p.target);

  p.target = "::{12345678-9ABC-DEF0-1234-56789ABCDEF0}";
  b = EncodeShellLink(p);
  EXPECT_EQ(static_cast<uint8_t>(b[0x4C + 5]), 0);
  EXPECT_EQ(b.substr(0x4C + 6, 16), Bytes({0x78, 0x56, 0x34, 0x12, 0xBC, 0x9A, 0xF0, 0xDE, 0x12, 0x34, 0x56, 0x78,
                                           0x9A, 0xBC, 0xDE, 0xF0}));
  EXPECT_EQ(ReadShellLink(b)->target, p.target);
}

// A root item followed by more items is no root object: it has no target
// this reader can name (a device below This PC), nor has a non-root item.
TEST(ShellObjectLink, OnlyALoneRootItemIsAShellObject) {
  LinkProperties p;
  p.target = "::{20D04FE0-3AEA-1069-A2D8-08002B30309D}";
  const std::string one = EncodeShellLink(p);
  // The same list with a second item (class 0x2E, 20 bytes) before the terminal ID.
  std::string two = one;
  const std::string item = std::string("\x16\x00\x2E\x00", 4) + std::string(18, 'p');
  two.insert(0x4C + 2 + 0x14, item);
  two[0x4C] = static_cast<char>(0x16 + item.size());
  EXPECT_EQ(ReadShellLink(two)->target, "");
  std::string not_root = one;
  not_root[0x4C + 4] = 0x2E;
  EXPECT_EQ(ReadShellLink(not_root)->target, "");
}

}  // namespace
}  // namespace lw::lnk
