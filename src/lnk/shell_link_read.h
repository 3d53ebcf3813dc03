#ifndef LW_LNK_SHELL_LINK_READ_H_
#define LW_LNK_SHELL_LINK_READ_H_

// Reading a shell link (.lnk) back into the properties that made it, on both
// builds alike, so that comparing an existing link with the one a job would
// write means the same everywhere:
//
//   ReadShellLink(EncodeShellLink(desired)) == ReadShellLink(existing bytes)
//
// holds, property by property, exactly when the two links are the same for
// every property LinkProperties carries.
//
// The reader is tolerant: it reads links other programs wrote (the shell's
// link object on Windows and under Wine, other tools): an ID list alone,
// LinkInfo alone, 8-bit or UTF-16 strings, any extra blocks, the BEEF0004
// versions Windows writes, strings whose count includes their NUL, no
// terminal block, bytes after the end. Only a file that is not a link, or
// whose sizes run past its end, is unreadable.

#include <optional>
#include <string_view>

#include "common/text_codec.h"
#include "lnk/link_properties.h"

namespace lw::lnk {

// The properties of the link in `bytes`, in the canonical form this system
// would have written them, or nullopt when the bytes are not a readable
// shell link. Text comes out as UTF-8 (the file's UTF-16 converted; 8-bit
// text, LinkInfo's paths and the strings when IsUnicode is clear, read
// through `legacy`, Windows-1252 unless told), each cut at its first NUL as
// the shell's getters return it.
//
//  - target: the environment-variables block's text when HasExpString is set
//    (so "%ProgramFiles%\App\app.exe" compares as written, not expanded),
//    else LinkInfo (the Unicode local base path when present, else the 8-bit
//    one, with the common path suffix; a network link's net name + "\" +
//    suffix), else the ID list's drive path, else, for an ID list of one
//    root item (a shell object such as This PC), "::{CLSID}" in upper case
//    (lnk/shell_object.h), else RelativePath. An 8-bit
//    LinkInfo path may have lost characters to its writer's code page ("?"
//    or a look-alike in their place; Wine's link object keeps no Unicode
//    twin): when the ID list's drive path, made of the items' UTF-16 long
//    names, is the same path with characters beyond ASCII where the two
//    differ, it is taken instead. A drive or
//    UNC path is normalised as the encoder normalises it (drive letter upper
//    case, "/" as "\", no "." or ".." parts) and ends in "\" when the link
//    marks it a folder (the directory attribute, or a folder item last in an
//    ID list it was read from); a text holding %VARIABLES% is left as it is.
//  - icon_path: the icon-environment block's text when HasExpIcon is set,
//    else ICON_LOCATION; icon_index, hotkey from the header.
//  - show_command: the header's, as FileShowCommand maps it (2 reads as 7,
//    a value the format does not list as 1).
//  - run_as_admin: the RunAsUser flag.
//  - app_user_model_id, prevent_pinning: System.AppUserModel.ID (VT_LPWSTR)
//    and .PreventPinning (VT_BOOL) from the property store block.
std::optional<LinkProperties> ReadShellLink(std::string_view bytes,
                                            const CodePageDecoder& legacy = Cp1252ToUtf16);

// True when `bytes` start with a shell link header: HeaderSize 0x4C and the
// shell link class id. The check made before a file is ever deleted as a
// link; it says nothing about whether the rest can be read.
bool HasShellLinkHeader(std::string_view bytes);

}  // namespace lw::lnk

#endif  // LW_LNK_SHELL_LINK_READ_H_
