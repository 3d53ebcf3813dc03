#ifndef LW_DRIVER_SECTION_WRITER_H_
#define LW_DRIVER_SECTION_WRITER_H_

// The sections of a job run, planned and carried out. Where the platform
// allows it, links are written on a second thread while the next sections
// are read and expanded, so that a bulk job takes about as long as its
// writes alone; the run still prints, logs and leaves exactly what carrying
// out each section before reading the next would:
//
//  - Plans are carried out in order, and the rest of the run neither writes
//    nor prints while any are outstanding.
//  - A section whose decision looks at the disk (conditions; Create, Update,
//    Delete) is decided only once everything before it has been carried out.
//  - A section read ahead counts only if the job file is still in the state
//    it was read from once the sections before it have been carried out
//    (their log lines may wait, and the file may change meanwhile); if not,
//    or if that cannot be told, it and everything read after it are dropped
//    and read again.

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <exception>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "driver/job_run.h"
#include "driver/job_session.h"
#include "jobs/section_plan.h"
#include "jobs/shortcut_writer.h"
#include "platform/file_system.h"

namespace lw {

class TokenEngine;

// Plans and carries out sections 1 to settings.LinkCount (section 1 at
// least) as `step` says, each with its console and log lines, and returns
// their counts. Sections are prepared from the job file and `engine` alone
// (SectionSources): nothing a carried-out plan changes. With `background`
// false every section is carried out before the next is read.
SectionCounts RunSections(const ApplyStep& step, TokenEngine* engine, bool background);

// The carrying out of plans, in the order handed over, on a second thread.
// Used by RunSections; its own tests drive it directly.
class SectionWriter {
 public:
  // Where a run must go on after plans were dropped: the first section to
  // read again.
  struct Rewind {
    int32_t section = 0;
  };

  // A plan handed over.
  struct Pending {
    SectionPlan plan;
    // Read while nothing was outstanding: it counts as it is.
    bool exact = false;
    // Otherwise: the job file's settled state taken before the section was
    // read (empty: unknown, and the plan is dropped).
    std::optional<FileSystem::FileState> read_state;
  };

  // Plans are carried out as `step` says (what it refers to must outlive the
  // writer), and step.settings.JobFile is the file checked before a plan
  // read ahead is carried out. With `background` false every plan is
  // carried out at once, on the caller's thread.
  SectionWriter(const ApplyStep& step, bool background);
  // Carries out what was handed over and is not done yet (as a run that
  // ends early would have done before it ends); a failure then is lost.
  ~SectionWriter();

  SectionWriter(const SectionWriter&) = delete;
  SectionWriter& operator=(const SectionWriter&) = delete;

  // True when nothing handed over is outstanding: a section read now is
  // read after everything before it was carried out.
  bool Idle();

  // Hands `pending` over, to be carried out after everything handed over
  // before it; waits while many are outstanding. Returns a Rewind when plans
  // were dropped (`pending` too, then). Raises what carrying out an earlier
  // plan raised, and carries out nothing after that one.
  std::optional<Rewind> Apply(Pending pending);

  // Returns once nothing handed over is outstanding; returns and raises as
  // Apply.
  std::optional<Rewind> Drain();

  // The counts so far (after Drain).
  const SectionCounts& summary() const { return summary_; }

 private:
  void ApplyNow(const SectionPlan& plan);
  // True when `pending` may be carried out now.
  bool StillCurrent(const Pending& pending);
  void Work();
  // What Apply and Drain return or raise (mutex_ held).
  std::optional<Rewind> TakeOutcome();

  const ApplyStep step_;
  KnownFolders folders_;
  SectionCounts summary_;

  const bool background_;
  std::mutex mutex_;
  std::condition_variable work_;      // the writer: plans queued, or stop
  std::condition_variable progress_;  // the planner: room, drained, dropped or failed
  std::deque<Pending> queue_;
  // Plans carried out, handed back to be freed on the thread that made them
  // (freeing another thread's memory costs the allocator a lock each time).
  std::deque<Pending> done_;
  bool busy_ = false;  // the writer holds plans taken from the queue
  bool stop_ = false;
  std::optional<Rewind> rewind_;
  std::exception_ptr failure_;
  std::thread thread_;  // last: started once everything above is made
};

}  // namespace lw

#endif  // LW_DRIVER_SECTION_WRITER_H_
