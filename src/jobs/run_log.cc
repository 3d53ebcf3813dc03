#include "jobs/run_log.h"

#include <string>
#include <utility>
#include <vector>

#include "common/join.h"
#include "common/regional_text.h"
#include "platform/clock.h"
#include "platform/file_system.h"
#include "platform/path_rules.h"
#include "platform/run_text.h"

namespace lw {
namespace {

// The longest file name the log hands to the file system (MAX_PATH less the
// terminating zero).
constexpr size_t kMaxLogPath = 259;

// Another writer (a second run logging to the same file on a share) holds the
// file only for the moment of one line, so a short wait usually frees it.
constexpr int kBusyWaitMs = 50;
constexpr int kBusyWaitTotalMs = 2000;

}  // namespace

RunLog::RunLog(FileSystem& files, Clock& clock, RunText& text, std::string path,
               std::shared_ptr<LogTrouble> trouble, LogFormat format)
    : files_(&files),
      clock_(&clock),
      text_(&text),
      path_(std::move(path)),
      trouble_(std::move(trouble)),
      format_(format) {}

void RunLog::Write(const std::string& message, LogKind kind) const { Append(message, kind); }

std::string CMTraceMessage(const std::vector<std::string>& lines) {
  std::string message;
  for (const std::string& line : lines) {
    if (message.empty()) {
      message = line;
      continue;
    }
    const size_t text = line.find_first_not_of(' ');
    if (text == std::string::npos) continue;
    message += ' ';
    message.append(line, text, std::string::npos);
  }
  return message;
}

void RunLog::WriteEvent(const std::vector<std::string>& lines, LogKind kind) const {
  if (!Keeps() || lines.empty()) return;
  if (format_ == LogFormat::kCMTrace) {
    Append(CMTraceMessage(lines), kind);
    return;
  }
  // One append per line, as each line has always been written: a disk that
  // fills up keeps whole lines in order.
  for (const std::string& line : lines) Append(line, kind);
}

void RunLog::Append(const std::string& message, LogKind kind) const {
  // An empty path comes only from an expansion of LogFile to nothing: there
  // is no file to write to, and the program folder's default was not asked for.
  if (!Keeps()) return;
  try {
    if (trouble_ != nullptr && !trouble_->refusal.empty()) {
      if (trouble_->tell && !trouble_->told.exchange(true)) trouble_->tell(trouble_->refusal);
      return;
    }
    if (trouble_ != nullptr && trouble_->lost) return;
    const std::string path = path_.substr(0, kMaxLogPath);
    // The regional texts are in the system's code page, the message in the
    // run's text: the line is all in the run's. A record's fixed parts are
    // ASCII, the same in either.
    const LocalTime now = clock_->Now();
    // One message, one physical line, whatever the job or the environment
    // put in it.
    const std::string safe = LogSafeText(message, format_);
    const std::string line =
        (format_ == LogFormat::kCMTrace
             ? CMTraceRecord(safe, now, kind, clock_->ThreadId())
             : text_->FromSystemText(DateTimeText(now, clock_->Regional())) + "  " + safe) +
        "\r\n";
    int waited = 0;
    for (;;) {
      FileSystem::AppendResult result = files_->AppendToFile(path, line);
      if (result == FileSystem::AppendResult::kOk) return;
      if (result == FileSystem::AppendResult::kFailed) {
        if (trouble_ != nullptr) trouble_->lost = true;
        break;
      }
      if (waited >= kBusyWaitTotalMs) break;
      clock_->Sleep(kBusyWaitMs);
      waited += kBusyWaitMs;
    }
    // The line is lost; the first time in a run, the console says so.
    LogTrouble* trouble = trouble_.get();
    if (trouble != nullptr && trouble->tell && !trouble->told.exchange(true)) {
      trouble->tell("Warning - cannot write the log file " + path + ": " +
                    WhyLogCannotBeWritten(*files_, path));
    }
  } catch (...) {
    // The log never disturbs the run: a line that cannot be written is lost.
  }
}

void RunLog::Write(std::initializer_list<std::string_view> pieces, LogKind kind) const {
  if (Keeps()) Write(JoinTexts(pieces), kind);
}

std::string WhyLogCannotBeWritten(FileSystem& files, const std::string& path) {
  if (files.FolderExists(path)) return "it is a folder";
  switch (files.EntryAt(path).kind) {
    case FileSystem::EntryFacts::Kind::kFifo:
      return "it is a FIFO, not a regular file";
    case FileSystem::EntryFacts::Kind::kDevice:
      return "it is a device, not a regular file";
    case FileSystem::EntryFacts::Kind::kSocket:
      return "it is a socket, not a regular file";
    case FileSystem::EntryFacts::Kind::kOther:
      return "it is not a regular file";
    default:
      break;
  }
  const std::string folder = FolderPart(path);
  if (!folder.empty() && !files.FolderExists(folder)) return "its folder " + folder + " does not exist";
  if (files.FileExists(path)) {
    return "it cannot be opened for writing (read-only, no access, held by another program, or the disk is full)";
  }
  return "it cannot be made in its folder (no access, or the disk is full)";
}

}  // namespace lw
