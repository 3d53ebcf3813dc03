#ifndef LW_PLATFORM_RUN_TEXT_H_
#define LW_PLATFORM_RUN_TEXT_H_

#include <string>
#include <string_view>

namespace lw {

// The 8-bit text a run carries from the job file to the link, the log and the
// console, and the conversions where it meets other text.
//
// Windows build: the system's 8-bit calls speak the ANSI code page, and so
// does a run of a job file saved in it. A job file saved as Unicode (UTF-8,
// with or without byte order mark, or UTF-16) holds characters that code page
// may lack, so its run's text is UTF-8 instead: from then on the platform
// parts that take or answer text (the profile lookup, files and folders, the
// link saver, the environment, the console) speak UTF-8 and use the system's
// Unicode calls. The token providers' facts and the regional texts stay in
// the system's code page (FromSystemText brings them over).
//
// POSIX build: text is UTF-8 throughout (a text that is not valid UTF-8 is
// taken as Windows-1252 where it must be decoded); there is nothing to switch.
class RunText {
 public:
  virtual ~RunText() = default;

  // Makes the run's text that of the job file at `path`, judged from the
  // file's bytes (see platform/file_text.h): UTF-8 for a Unicode job file,
  // the system's code page for any other or a file that cannot be read.
  // `path` is in the run's text as it stood; the answer is the same path in
  // the run's text from now on. Never fails.
  virtual std::string UseTextOfJobFile(const std::string& path) = 0;

  // Makes the run's text UTF-8 whatever any job file holds: for a run whose
  // output is UTF-8 text anyway (an export), so that names beyond the
  // system's code page come out whole. `text`, in the run's text as it stood,
  // is answered in the new one. Never fails.
  virtual std::string UseUtf8Text(const std::string& text) = 0;

  // True while the run's text is UTF-8 although the system's 8-bit calls
  // speak another code page (the Windows build running a Unicode job file).
  virtual bool IsUnicodeRun() = 0;

  // `text`, 8-bit text in the system's code page (what the token providers'
  // facts and the clock's regional texts answer), in the run's text. Unchanged
  // unless IsUnicodeRun.
  virtual std::string FromSystemText(const std::string& text) = 0;

  // The run's text as UTF-8, the form the link reader answers in.
  virtual std::string ToUtf8(const std::string& text) = 0;

  // 8-bit text in the system's code page as UTF-16: how the 8-bit fields of a
  // link this machine's shell wrote (LinkInfo's paths) are read back.
  virtual std::u16string SystemCodePageToUtf16(std::string_view text) = 0;
};

}  // namespace lw

#endif  // LW_PLATFORM_RUN_TEXT_H_
