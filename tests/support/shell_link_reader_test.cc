#include "support/shell_link_reader.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <optional>
#include <string>

namespace lw::lnk {
namespace {

// The reader refuses what independent readers refuse. The well-formed start
// is a golden file of the encoder (every field set, a drive target under two
// folders), so the reader is checked against fixed bytes.
TEST(ShellLinkReader, RejectsBrokenStructures) {
  std::string path = std::string(LW_SOURCE_DIR) + "/tests/data/lnk/drive_all_fields.lnk";
  std::ifstream in(path, std::ios::binary);
  ASSERT_TRUE(in) << "missing golden file " << path;
  std::string good((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::string error;
  std::optional<ParsedShellLink> p = ParseShellLink(good, &error);
  ASSERT_TRUE(p.has_value()) << error;
  ASSERT_GE(p->items.size(), 3u);
  struct Case {
    const char* name;
    std::string bytes;
    const char* message;
  };
  // An extension two bytes longer than written (a known writer's fault).
  std::string ext_too_big = good;
  size_t ext = p->items[2].offset + 28;
  ext_too_big[ext] = static_cast<char>(ext_too_big[ext] + 2);
  std::string no_terminal = good.substr(0, good.size() - 4);
  std::string trailing = good + "x";
  std::string bad_header = good;
  bad_header[0] = 0x4D;
  std::string id_list_short = good;
  id_list_short[76] = static_cast<char>(0xE7);
  Case cases[] = {
      {"extension size", ext_too_big, "BEEF0004"},
      {"no terminal block", no_terminal, "run past"},
      {"bytes after the end", trailing, "after the terminal"},
      {"header size", bad_header, "header"},
      {"ID list size", id_list_short, "LinkTargetIDList"},
  };
  for (const auto& c : cases) {
    error.clear();
    EXPECT_FALSE(ParseShellLink(c.bytes, &error).has_value()) << c.name;
    EXPECT_NE(error.find(c.message), std::string::npos) << c.name << ": " << error;
  }
}

}  // namespace
}  // namespace lw::lnk
