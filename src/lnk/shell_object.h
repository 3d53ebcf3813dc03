#ifndef LW_LNK_SHELL_OBJECT_H_
#define LW_LNK_SHELL_OBJECT_H_

// Targets that are no path but one of the shell's root objects (This PC, the
// Recycle Bin...), written "::{CLSID}" (or "shell:::{CLSID}") as the shell's
// parser takes them. A link to one holds, in place of a path, a target ID
// list of a single root item: size 0x14, class 0x1F, a sort-index byte and
// the object's class id; no LinkInfo. Shared by the encoder (which writes that
// item), the reader (which reads it back as "::{CLSID}") and the run (which
// refuses a malformed name before anything is written).

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace lw::lnk {

// A class id in the byte order a file stores it (GUID order: the first three
// fields little-endian, the last eight bytes as written).
using ClassId = std::array<uint8_t, 16>;

// A root object the encoder knows, with the sort-index byte Windows gives its
// root item.
struct ShellObject {
  ClassId clsid;
  uint8_t sort_index;
  std::string_view name;  // the name the documents and messages use
};

// The known root objects, in the order the documents list them.
std::span<const ShellObject> KnownShellObjects();

// The known object of class `clsid`; null for any other.
const ShellObject* FindShellObject(const ClassId& clsid);

// What a target text names, as far as shell objects go.
struct ShellObjectName {
  enum Kind {
    kNotShellObject,  // no "::" or "shell:::" at its start: a path, a URL...
    kMalformed,       // "::" or "shell:::" not followed by one class id in braces
    kClassId,         // "::{CLSID}": `clsid` holds it
  } kind = kNotShellObject;
  ClassId clsid{};
};

// Reads `text` (one pair of surrounding double quotes removed, as for any
// target) as a shell object's name: "::{20D04FE0-3AEA-1069-A2D8-08002B30309D}",
// the same after "shell:" in any letter case, hex digits in either case,
// nothing after the closing brace. 8-bit or UTF-8 text: only ASCII counts.
ShellObjectName ParseShellObjectName(std::string_view text);

// The canonical target text of class `clsid`: "::{XXXXXXXX-XXXX-XXXX-XXXX-
// XXXXXXXXXXXX}", upper case, the form the reader gives back.
std::string ShellObjectTarget(const ClassId& clsid);

// `text` as the shell's parser takes it: "::{CLSID}" for either way of writing
// a well-formed name (Wine's parser knows no "shell:" prefix); nullopt when
// `text` is no well-formed shell object name.
std::optional<std::string> ShellParsingName(std::string_view text);

}  // namespace lw::lnk

#endif  // LW_LNK_SHELL_OBJECT_H_
