#include <optional>
#include <string>
#include <string_view>

#include "common/text_codec.h"
#include "platform/run_text.h"
#include "platform/system_parts.h"

namespace lw {
namespace {

// Text here is UTF-8 from the job file to the link: the INI reader hands a
// Unicode job file's values over as UTF-8 already, and the system's own texts
// are UTF-8 in the locales this build runs in. A text that is not valid UTF-8
// (a job file saved on Windows in its code page) is Windows-1252, as the link
// encoder reads it. Both text forms are this one.
class PosixRunText : public RunText {
 public:
  TextForm FormOfJobFile(const std::string&) override { return TextForm::kSystemCodePage; }
  std::string InForm(TextForm, const std::string& text) override { return text; }
  std::string FromSystemText(const std::string& text) override { return text; }
  std::string ToUtf8(const std::string& text) override {
    return IsValidUtf8(text) ? text : Utf16ToUtf8(Cp1252ToUtf16(text));
  }
  std::optional<std::string> FromUtf8(const std::string& text) override {
    if (!IsValidUtf8(text)) return std::nullopt;
    return text;
  }
  std::u16string SystemCodePageToUtf16(std::string_view text) override {
    return Cp1252ToUtf16(text);
  }
};

}  // namespace

bool TextFormsDiffer() { return false; }

RunText* NewSystemRunText(TextForm) { return new PosixRunText; }

}  // namespace lw
