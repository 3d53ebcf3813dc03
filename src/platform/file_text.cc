#include "platform/file_text.h"

#include "lnk/text_codec.h"

namespace lw {

FileText DetectFileText(std::string_view bytes) {
  if (bytes.substr(0, 3) == "\xEF\xBB\xBF") return FileText::kUtf8Bom;
  if (bytes.substr(0, 2) == "\xFF\xFE") return FileText::kUtf16Le;
  if (bytes.substr(0, 2) == "\xFE\xFF") return FileText::kUtf16Be;
  bool ascii = true;
  for (char c : bytes) {
    if (static_cast<unsigned char>(c) >= 0x80) {
      ascii = false;
      break;
    }
  }
  return !ascii && lnk::IsValidUtf8(bytes) ? FileText::kUtf8 : FileText::kAnsi;
}

}  // namespace lw
