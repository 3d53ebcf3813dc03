#ifndef LW_LNK_SHELL_LINK_ENCODER_H_
#define LW_LNK_SHELL_LINK_ENCODER_H_

// Our own writer of shell link (.lnk) files, used where there is no shell link
// object to save them (the POSIX build). Pure: record in, bytes out.
//
// What is written, in file order:
//  - the header: flags that match exactly what follows, IsUnicode always,
//    RunAsUser when the link is to start elevated,
//    FileAttributes 0x20 for a file target (0x10 for a folder: a target that
//    ends in "\" or is a drive root), times and size 0 (the target need not
//    exist here), the icon index, the show command, the hot key;
//  - a drive-letter target ("C:\dir\file"): the target ID list (My Computer,
//    a 25-byte volume item, a folder item per folder, a file item for the
//    last part, each with its long UTF-16 name in a version-3 BEEF0004
//    extension) and LinkInfo (fixed volume, serial 0, empty label, the local
//    path in Windows-1252, plus its UTF-16 twin when it is not plain ASCII);
//  - a UNC target ("\\server\share\rest"): LinkInfo with a network relative
//    link ("\\SERVER\SHARE", LANMAN) and the rest as the common path suffix,
//    no ID list (the shell cannot make one for a share it has not seen), and
//    the full path in an environment-variables block, as the Windows shell
//    does for UNC targets, so a reader that looks there finds it too;
//  - a target holding %VARIABLES%: the unexpanded text in the environment-
//    variables block (HasExpString), expanded by Windows where the link is
//    used. The writing machine cannot expand Windows variables, so the ID list
//    and LinkInfo are written only when every variable is one whose value is
//    the same on a standard installation (%SystemRoot%, %ProgramFiles%...,
//    see the table in the .cc); otherwise the link carries the block alone,
//    since a guessed ID list that disagreed with the block would make the
//    shell show one target and start another;
//  - a shell object, "::{CLSID}" or "shell:::{CLSID}" (lnk/shell_object.h):
//    a target ID list of its one root item (size 0x14, class 0x1F, the sort
//    index Windows gives the object, 0 for a class not in the table, the
//    class id), no LinkInfo, FileAttributes 0. (The native link saver
//    refuses a class not in the table before it gets here.)
//  - any other target (no drive and no UNC prefix: "app.exe", "\dir\app.exe")
//    as RelativePath alone, which the format resolves against the link
//    file's own folder; an empty target writes no target at all;
//  - StringData in UTF-16 (description, relative path, working folder,
//    arguments, icon location), each only when not empty;
//  - an icon path holding %VARIABLES% also in an icon-environment block
//    (HasExpIcon);
//  - an application identifier or "prevent pinning" in a property store
//    block: one serialized property storage of the System.AppUserModel
//    format, ID (5) as VT_LPWSTR and PreventPinning (9) as VT_BOOL true
//    (false is not written: it is what an absent value means);
//  - the terminal block.
//
// Target normalisation, as the shell's SetPath does it: one pair of
// surrounding double quotes is removed, "/" counts as "\", empty and "."
// parts are dropped and ".." removes the part before it (never the drive).

#include <string>

#include "lnk/link_properties.h"

namespace lw::lnk {

// How EncodeShellLink writes a record's texts. Every choice gives the same
// bytes; the default is the fast way, the one the program uses.
struct ShellLinkEncoding {
  // Plain ASCII text is kept as its bytes, each its own UTF-16 unit. Off,
  // every text is converted to UTF-16 first, as any other text is: slower,
  // for tests that hold the two ways of writing to each other.
  bool ascii_shortcut = true;
};

// The bytes of a shell link file carrying `props`. Text in `props` is 8-bit
// record text (see text_codec.h for how it is decoded). Never fails: every
// record has a representation (see above).
std::string EncodeShellLink(const LinkProperties& props, ShellLinkEncoding encoding = {});

// The header's show command for a record's value: 1, 3 and 7 as given,
// SW_SHOWMINIMIZED (2) as 7 (the format has no 2, and readers must treat any
// value it does not list as normal), anything else as 1.
int32_t FileShowCommand(int32_t show_command);

}  // namespace lw::lnk

#endif  // LW_LNK_SHELL_LINK_ENCODER_H_
