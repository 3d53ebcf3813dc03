#ifndef LW_JOBS_RUN_LOG_H_
#define LW_JOBS_RUN_LOG_H_

#include <atomic>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "jobs/log_record.h"

namespace lw {

class Clock;
class FileSystem;
class RunText;

// How a run tells, once, that its log cannot be written: one line naming the
// file and why ("Warning - cannot write the log file PATH: its folder F does
// not exist"). Shared by the copies of a run's log; the run's threads log one
// at a time.
struct LogTrouble {
  std::function<void(const std::string& line)> tell;
  std::atomic<bool> told{false};
  // When set, the log is not written at all: this line is told (once, at
  // the first line the run logs) instead of any other.
  std::string refusal;
  // Set once a line could not be written (not merely waited for): later
  // lines are not tried, so that a disk that filled up keeps the lines
  // before the loss and no later, shorter one after a gap.
  std::atomic<bool> lost{false};
};

// The run log of one run: one object, made once its path is known (LogFile
// expanded once, in the system's path form) and used by every step that
// logs, on whichever thread carries the sections out. It never changes once
// made (but for its LogTrouble's flag, which is atomic), so the two threads
// of a run may both hold it; the parts it writes through follow the
// platform's rules for threads (platform/link_saver.h).
class RunLog {
 public:
  // A log that keeps nothing.
  RunLog() = default;
  // The log at `path` (empty: no log, as with KeepLog off or a LogFile that
  // expands to nothing), written through `files`, stamped by `clock`, its
  // stamp brought into the run's text by `text`. The parts must outlive it.
  // `trouble`, when given, is told the first line that is lost. `format`
  // is the form of its lines (LogFormat).
  RunLog(FileSystem& files, Clock& clock, RunText& text, std::string path,
         std::shared_ptr<LogTrouble> trouble = nullptr, LogFormat format = LogFormat::kPlain);

  // True when the run writes log lines.
  bool Keeps() const { return !path_.empty(); }
  const std::string& path() const { return path_; }
  LogFormat format() const { return format_; }

  // Appends "<date-time text>  <message>" and a line end to the file when
  // Keeps, the message made safe for the log first (LogSafeText: it is one
  // line whatever it holds); in the CMTrace format, the message's record (CMTraceRecord,
  // stamped with the same reading of the clock, `kind` its type and the
  // calling thread its thread) and a line end instead. Never fails towards
  // its caller. A line that cannot be written is lost; the first such line
  // of a log that carries a LogTrouble is told through it.
  void Write(const std::string& message, LogKind kind = LogKind::kInformation) const;
  // The same for a line in pieces, joined only when it is logged: a bulk
  // job usually keeps no log, and its lines then cost nothing.
  void Write(std::initializer_list<std::string_view> pieces,
             LogKind kind = LogKind::kInformation) const;
  // One event of `kind`: in the plain form its lines, each written as
  // Write writes one; in the CMTrace form one record, whose
  // message is CMTraceMessage(lines), so that a viewer that filters on a
  // kind keeps the event whole. Nothing for no lines.
  void WriteEvent(const std::vector<std::string>& lines, LogKind kind) const;

 private:
  void Append(const std::string& message, LogKind kind) const;

  FileSystem* files_ = nullptr;
  Clock* clock_ = nullptr;
  RunText* text_ = nullptr;
  std::string path_;
  std::shared_ptr<LogTrouble> trouble_;
  LogFormat format_ = LogFormat::kPlain;
};

// The message of one CMTrace record for an event whose plain log lines are
// `lines`: the lines in order on one line, the first as it is, each after it
// without its leading blanks (the plain form's indent) and after one space.
std::string CMTraceMessage(const std::vector<std::string>& lines);

// Why the file at `path` cannot be written as a log, from what is there: it
// is a folder, its folder does not exist, or access is denied (a read-only
// file or folder, no rights) or the disk is full.
std::string WhyLogCannotBeWritten(FileSystem& files, const std::string& path);

}  // namespace lw

#endif  // LW_JOBS_RUN_LOG_H_
