#ifndef LW_LNK_INTERNET_SHORTCUT_H_
#define LW_LNK_INTERNET_SHORTCUT_H_

// Internet shortcut (.url) files: an INI text the shell reads with its
// profile functions. Pure: properties in, bytes out, and back.
//
// What is written (CRLF line ends, no byte order mark):
//
//   [InternetShortcut]
//   URL=https://intranet.example/
//   IconFile=C:\Windows\System32\shell32.dll     only when an icon is given
//   IconIndex=13                                 with IconFile
//
// Text is written in Windows-1252 there, so GetPrivateProfileStringA reads it
// on any Western system. When the URL or the icon file holds a character
// outside ASCII, a second section follows with that value in UTF-7, as the
// Windows shell writes it, and our reader (like the shell's) takes the value
// from there, exactly; a reader of the first section gets the Windows-1252
// form, with "?" for what that code page lacks:
//
//   [InternetShortcut.W]
//   URL=https://b+APw-cher.example/
//
// A value is one line: it ends at its first NUL, CR or LF. Profile readers
// trim blanks around a value and strip one pair of matching quotes, so a value
// that starts or ends with a blank, or starts and ends with the same quote,
// is written inside one more pair of double quotes and reads back as it was.

#include <optional>
#include <string>
#include <string_view>

#include "lnk/link_properties.h"

namespace lw::lnk {

// The bytes of a .url file for `props`: its target is the URL, icon_path and
// icon_index its icon; every other property is not part of the format and is
// left out. Text in `props` is 8-bit record text (see text_codec.h).
std::string EncodeInternetShortcut(const LinkProperties& props);

// The properties of the .url file in `bytes` (target, icon_path, icon_index;
// the rest at their defaults), text as UTF-8, in the canonical form the
// encoder would write them: ReadInternetShortcut(EncodeInternetShortcut(p))
// compared with ReadInternetShortcut(existing bytes) says whether the file is
// what `p` would write. nullopt when there is no [InternetShortcut] section.
// Sections and keys are found as the profile functions find them (letter case
// ignored, blanks trimmed, the first of a repeated section or key); a value
// in [InternetShortcut.W] wins over the first section's; 8-bit text is UTF-8
// when it is valid UTF-8, else Windows-1252; a UTF-8 or UTF-16LE byte order
// mark is honoured. IconIndex counts only with an IconFile.
std::optional<LinkProperties> ReadInternetShortcut(std::string_view bytes);

// True when `text` is a URL: a scheme of two or more characters (a letter,
// then letters, digits, "+", "-" or "."), ":", and at least one character
// more: "https://intranet.example/", "mailto:help@example.com", "file:///C:/x".
// A drive path ("C:\x") is not one: its "scheme" is one letter.
bool IsUrl(std::string_view text);

}  // namespace lw::lnk

#endif  // LW_LNK_INTERNET_SHORTCUT_H_
