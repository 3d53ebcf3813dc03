#ifndef LW_PLATFORM_WIN32_RUN_TEXT_WIN32_H_
#define LW_PLATFORM_WIN32_RUN_TEXT_WIN32_H_

// The run's 8-bit text as the Windows platform parts see it (see
// platform/run_text.h): the ANSI code page, where every part makes the ANSI
// calls it always made, or UTF-8 for a Unicode job file, where the parts that
// take or answer text convert it and make the Unicode calls instead.

#include <windows.h>

#include <optional>
#include <string>
#include <string_view>

namespace lw {

// True while the run's text is UTF-8.
bool Utf8Run();

// Makes the run's text UTF-8 (true) or the ANSI code page (false).
void SetUtf8Run(bool utf8);

// The run's text in UTF-16, and back (CP_UTF8 or CP_ACP; in an ANSI run a
// character the code page lacks becomes its best-fit byte or "?", as the
// ANSI calls answer it).
std::wstring WideFromRun(std::string_view text);
std::string RunFromWide(std::wstring_view text);

// The same for a given code page.
std::wstring WideFrom(UINT code_page, std::string_view text);
std::string NarrowFrom(UINT code_page, std::wstring_view text);

// Up to `max_bytes` of the disk file open as `h` (read access), from its
// start; nullopt when `h` is not a disk file (a device or pipe) or a read
// fails. The caller keeps and closes the handle.
std::optional<std::string> ReadDiskFile(HANDLE h, size_t max_bytes);

// The whole content of the file at `path`; nullopt when it cannot be read.
std::optional<std::string> ReadWholeFileW(const std::wstring& path);

// Sets the run's text for the lifetime of the object, then restores the
// previous one (tests).
class ScopedRunText {
 public:
  explicit ScopedRunText(bool utf8) : previous_(Utf8Run()) { SetUtf8Run(utf8); }
  ~ScopedRunText() { SetUtf8Run(previous_); }
  ScopedRunText(const ScopedRunText&) = delete;
  ScopedRunText& operator=(const ScopedRunText&) = delete;

 private:
  bool previous_;
};

}  // namespace lw

#endif  // LW_PLATFORM_WIN32_RUN_TEXT_WIN32_H_
