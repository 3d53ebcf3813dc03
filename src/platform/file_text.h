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
};

// The encoding of a file whose whole content is `bytes`. A byte order mark
// decides; without one, text that is valid UTF-8 and not plain ASCII is
// UTF-8 (text in a Western or Cyrillic code page with letters beyond ASCII is
// practically never valid UTF-8 by accident). UTF-16 without a mark is not
// recognised: the profile lookup of Windows cannot read it either.
FileText DetectFileText(std::string_view bytes);

// True for the Unicode encodings (all but kAnsi).
inline bool IsUnicodeText(FileText text) { return text != FileText::kAnsi; }

}  // namespace lw

#endif  // LW_PLATFORM_FILE_TEXT_H_
