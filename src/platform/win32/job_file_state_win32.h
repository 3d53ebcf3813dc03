#ifndef LW_PLATFORM_WIN32_JOB_FILE_STATE_WIN32_H_
#define LW_PLATFORM_WIN32_JOB_FILE_STATE_WIN32_H_

// A job file as the Windows profile parts see it from one section to the
// next: its state on disk, and its parse by the project's own INI reader.
//
// Which state a section is read from: a change to the file shows in its
// size, its time of last write or its change time (which every write, and
// a file's move over the name, sets to the current time, and which no
// ordinary call sets back). A second change within a few milliseconds may
// keep all of these as they were; so a file whose last change is more recent
// than the time stamp's coarsest tick (FAT keeps two seconds; Wine's own
// profile code re-reads a file as recent as this for the same reason) counts
// as fresh, and a fresh file is compared byte for byte.


#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "ini/file_text.h"
#include "ini/ini_file.h"

namespace lw {

// True for a full path ("C:\...", "\\server\..."); the profile functions
// look a relative name up in the Windows folder, not in the current one.
bool IsFullJobPath(const std::wstring& path);

// The state of a file on disk.
struct FileStamp {
  uint64_t size = 0;
  int64_t written = 0;  // FILETIME ticks
  int64_t changed = 0;
  bool operator==(const FileStamp&) const = default;
};

// The stamp of the file at `path`, from one query of its attributes (no
// handle is opened); nullopt when there is no file (or a folder) there.
std::optional<FileStamp> StampOf(const std::wstring& path);

// True when the file changed so recently that another change may leave its
// stamp as it is.
bool IsFresh(const FileStamp& stamp);

// One state of a job file, read by the project's own INI reader, with what
// the profile needs to know to answer from it for the system (see
// profile_win32.cc).
struct JobFileParse {
  explicit JobFileParse(std::string bytes);

  IniFile ini;
  FileText text;       // DetectFileText of the bytes
  bool layout_plain;   // IniLayoutIsPlain of the text read
  bool unicode_whole;  // a Unicode file's text has no broken character
  bool ascii;          // no byte beyond ASCII
};

// The job file a profile object reads, as it is from one section to the
// next: its parse is kept for the file asked for last, and made again only
// when the file's stamp changed or, while the file is fresh, its bytes did.
// Each profile object keeps its own (a run reads through one).
class JobFileParses {
 public:
  // The parse of the job file at `path` (a full path) as it is now; null
  // when it cannot be read. Safe to call from any thread.
  std::shared_ptr<const JobFileParse> Current(const std::wstring& path);

 private:
  std::mutex mutex_;
  std::wstring path_;
  FileStamp stamp_;
  std::shared_ptr<const JobFileParse> parse_;
};

}  // namespace lw

#endif  // LW_PLATFORM_WIN32_JOB_FILE_STATE_WIN32_H_
