#ifndef LW_LNK_LINK_TARGET_H_
#define LW_LNK_LINK_TARGET_H_

// What a link's target text names, shared by the encoder (which structures to
// write) and the reader (the canonical form of a target read back), so that a
// target read back from a file compares equal to the one that wrote it.

#include <optional>
#include <string>
#include <string_view>

namespace lw::lnk {

// Where a target points, after normalisation.
struct LinkTarget {
  enum Kind { kNone, kDrive, kUnc, kRelative } kind = kNone;
  bool folder = false;
  // drive: "C:\a\b" (its parts are what follows "C:\", split at "\": none
  // is empty); relative: as given; UNC: full path
  std::u16string path;
  std::u16string net_name;  // UNC: "\\SERVER\SHARE"
  std::u16string suffix;    // UNC: the rest, without a leading "\"
};

// Classifies a target as the shell's SetPath reads it: "/" counts as "\",
// the long-path prefixes are dropped, empty and "." parts are dropped and
// ".." removes the part before it (never the drive). A drive letter is
// upper-cased. `folder` is set when the text ends in a separator, "." or
// "..", or names a drive root or a bare share. The caller removes quotes.
LinkTarget ClassifyTarget(std::u16string_view text);

// The same for a text that is plain ASCII (see IsPlainAscii), each byte its
// own unit, without converting it first.
LinkTarget ClassifyTarget(std::string_view ascii_text);

// True when `text` holds a "%NAME%" reference: a non-empty name between two
// percent signs that holds no path separator (so "C:\100%\x%.exe" holds none).
bool HoldsVariable(std::u16string_view text);
bool HoldsVariable(std::string_view ascii_text);  // plain ASCII, each byte its own unit

// `text` with every variable replaced by its value on a standard Windows
// installation (64-bit, system on C:); nullopt when a variable is not one
// whose value is the same everywhere (%USERPROFILE%, %APPDATA%...).
std::optional<std::u16string> ExpandStandardVariables(std::u16string_view text);

// The canonical text of a target read from a link, every pair of surrounding
// double quotes removed: a text holding variables as it is while it fits the
// environment block; a drive or UNC path normalised as ClassifyTarget does, with a
// trailing "\" when it names a folder (by its own trailing separator, or by
// `folder` from the link's structures); anything else as it is. One step:
// ReadShellLink settles the rare texts a step leaves unsettled.
std::u16string CanonicalTarget(std::u16string_view text, bool folder);

}  // namespace lw::lnk

#endif  // LW_LNK_LINK_TARGET_H_
