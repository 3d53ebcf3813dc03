#ifndef LW_INI_FILE_TEXT_H_
#define LW_INI_FILE_TEXT_H_

#include <optional>
#include <string_view>

namespace lw {

// How the text of a file (a job file, any INI file) is encoded, judged from
// its bytes: the one encoding type of the program, for the INI reader, the
// run's text form and the Windows profile's Unicode copies alike.
enum class FileText {
  kAnsi,     // no byte order mark, and either plain ASCII or not valid UTF-8:
             // the system's code page, read byte for byte as always
  kUtf8Bom,  // EF BB BF
  kUtf8,     // no byte order mark, valid UTF-8 holding at least one non-ASCII
             // character (what today's editors save by default)
  kUtf16Le,  // FF FE
  kUtf16Be,  // FE FF
  kUtf16LeNoMark,  // UTF-16LE without a byte order mark (see Utf16WithoutMark)
  kUtf16BeNoMark,  // UTF-16BE without one
};

// The encoding of a file whose whole content is `bytes`. A byte order mark
// decides; without one, UTF-16 is told by its zero bytes (Utf16WithoutMark),
// and text that is valid UTF-8 and not plain ASCII is UTF-8 (text in a
// Western or Cyrillic code page with letters beyond ASCII is practically
// never valid UTF-8 by accident).
FileText DetectFileText(std::string_view bytes);

// The encoding a byte order mark or UTF-16's zero bytes tell
// (Utf16WithoutMark), from the head of `bytes` alone; std::nullopt for 8-bit
// text, whose two kinds (kAnsi, kUtf8) only DetectFileText tells apart, by
// reading all of it. The INI reader asks this: it reads 8-bit text byte for
// byte whichever kind it is.
std::optional<FileText> MarkedFileText(std::string_view bytes);

// kUtf16LeNoMark or kUtf16BeNoMark when `bytes` (no byte order mark before
// them) are UTF-16 text, as some editors save it; kAnsi otherwise. The
// profile lookup of Windows reads such a file as empty, and a job file is
// all names, "=" and line ends, so its characters below U+0100 tell: in its
// first 4 KiB at least one unit in four has a zero byte at the place of the
// high byte (and a non-zero one beside it), and units the other way round
// are at most one in eight of those. Text in any 8-bit encoding or UTF-8
// holds no zero bytes, or a stray few.
FileText Utf16WithoutMark(std::string_view bytes);

// True for the Unicode encodings (all but kAnsi).
inline bool IsUnicodeText(FileText text) { return text != FileText::kAnsi; }

}  // namespace lw

#endif  // LW_INI_FILE_TEXT_H_
