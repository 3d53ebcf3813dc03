#ifndef LW_PLATFORM_RUN_TEXT_H_
#define LW_PLATFORM_RUN_TEXT_H_

#include <optional>
#include <string>
#include <string_view>

namespace lw {

// The form of the 8-bit text a run carries from the job file to the link,
// the log and the console. It is decided once, before anything of the job is
// read (the job file's bytes decide it, see RunText::FormOfJobFile), and the
// main routine then takes the platform made for that form (Platforms): its
// parts that take or answer text speak it, each as a value of its own.
//
// Windows build: the system's 8-bit calls speak the ANSI code page, and so
// does a run of a job file saved in it. A job file saved as Unicode (UTF-8,
// with or without byte order mark, or UTF-16) holds characters that code page
// may lack, so its run's text is UTF-8 instead: the parts that take or answer
// text (the profile lookup, files and folders, the link saver, the
// environment, the console) then speak UTF-8 and use the system's Unicode
// calls. The token providers' facts and the regional texts stay in the
// system's code page (FromSystemText brings them over).
//
// POSIX build: text is UTF-8 throughout (a text that is not valid UTF-8 is
// taken as Windows-1252 where it must be decoded); the two forms are one.
enum class TextForm {
  kSystemCodePage,  // the system's 8-bit code page (ANSI on Windows)
  kUtf8,            // UTF-8, whatever the system's code page
};

// The run's text in one form, and its conversions where it meets other text.
class RunText {
 public:
  virtual ~RunText() = default;

  // The form the run of the job file at `path` takes, judged from the file's
  // bytes (see ini/file_text.h): kUtf8 for a Unicode job file where the
  // system's code page is another, kSystemCodePage for any other or a file
  // that cannot be read. `path` is in this text's form. Never fails.
  virtual TextForm FormOfJobFile(const std::string& path) = 0;

  // `text`, in this text's form, in `form`: the very same bytes when the
  // forms are one. Never fails.
  virtual std::string InForm(TextForm form, const std::string& text) = 0;

  // `text`, 8-bit text in the system's code page (what the token providers'
  // facts and the clock's regional texts answer), in this text's form.
  virtual std::string FromSystemText(const std::string& text) = 0;

  // This text as UTF-8, the form the link reader answers in.
  virtual std::string ToUtf8(const std::string& text) = 0;

  // UTF-8 `text` in this text's form (what ToUtf8 gave, back); nullopt when
  // this form cannot hold one of its characters (a name beyond the ANSI code
  // page in a run in that code page) or it is not UTF-8. Never fails.
  virtual std::optional<std::string> FromUtf8(const std::string& text) = 0;

  // 8-bit text in the system's code page as UTF-16: how the 8-bit fields of a
  // link this machine's shell wrote (LinkInfo's paths) are read back.
  virtual std::u16string SystemCodePageToUtf16(std::string_view text) = 0;
};

}  // namespace lw

#endif  // LW_PLATFORM_RUN_TEXT_H_
