#ifndef LW_PLATFORM_FILE_TEXT_H_
#define LW_PLATFORM_FILE_TEXT_H_

#include <string_view>

namespace lw {

// How the text of a job file is encoded, judged from its bytes.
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

#endif  // LW_PLATFORM_FILE_TEXT_H_
