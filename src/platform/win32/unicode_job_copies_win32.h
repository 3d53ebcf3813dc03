#ifndef LW_PLATFORM_WIN32_UNICODE_JOB_COPIES_WIN32_H_
#define LW_PLATFORM_WIN32_UNICODE_JOB_COPIES_WIN32_H_

// Where the profile calls of a Unicode run read a job file. The profile
// functions of Windows read a file as Unicode only when it starts with the
// UTF-16LE byte order mark; anything else is text in the ANSI code page to
// them (Windows does not even skip a UTF-8 mark, which then spoils the first
// section's name; Wine reads a UTF-8 or UTF-16BE mark, but not UTF-8 without
// one). So a job file in UTF-8, with or without its mark, in UTF-16BE, or in
// UTF-16 without a mark (as some editors save it; ini/file_text.h), is
// read through a copy of its text in UTF-16LE with the mark, in the
// temporary folder, removed when the process ends. The lookup is still the
// system's: only the bytes it reads are transcoded, line for line.

#include <string>

namespace lw {

// The file the profile calls of a Unicode run read for `file` (a full path):
// a copy that holds the file's text as it is now, or `file` itself when the
// system reads it as it is (UTF-16LE with its mark, code page text), when it
// is missing, when it is not a full path (a relative one is looked up in the
// Windows folder), or when no copy can be made. The copy is made again
// whenever the file's stamp changes, and, while the file is fresh, whenever
// its bytes differ from the ones the copy was made from (see
// job_file_state_win32.h). Safe to call from any thread.
std::wstring UnicodeReadableJobFile(const std::wstring& file);

}  // namespace lw

#endif  // LW_PLATFORM_WIN32_UNICODE_JOB_COPIES_WIN32_H_
