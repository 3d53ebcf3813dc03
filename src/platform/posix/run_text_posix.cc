#include <string>
#include <string_view>

#include "lnk/text_codec.h"
#include "platform/run_text.h"
#include "platform/system_parts.h"

namespace lw {
namespace {

// Text here is UTF-8 from the job file to the link: the INI reader hands a
// Unicode job file's values over as UTF-8 already, and the system's own texts
// are UTF-8 in the locales this build runs in. A text that is not valid UTF-8
// (a job file saved on Windows in its code page) is Windows-1252, as the link
// encoder reads it.
class PosixRunText : public RunText {
 public:
  std::string UseTextOfJobFile(const std::string& path) override { return path; }
  std::string UseUtf8Text(const std::string& text) override { return text; }
  bool IsUnicodeRun() override { return false; }
  std::string FromSystemText(const std::string& text) override { return text; }
  std::string ToUtf8(const std::string& text) override {
    return lnk::IsValidUtf8(text) ? text : lnk::Utf16ToUtf8(lnk::Cp1252ToUtf16(text));
  }
  std::u16string SystemCodePageToUtf16(std::string_view text) override {
    return lnk::Cp1252ToUtf16(text);
  }
};

}  // namespace

RunText* NewSystemRunText() { return new PosixRunText; }

}  // namespace lw
