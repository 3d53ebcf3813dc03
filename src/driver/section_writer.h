#ifndef LW_DRIVER_SECTION_WRITER_H_
#define LW_DRIVER_SECTION_WRITER_H_

// Carries out a job run's section plans in order, on a second thread where
// the platform allows it, so that the next sections are read and expanded
// while links are being written: a bulk job then takes about as long as its
// writes alone.
//
// What a plan does (its folder, its link, its console and log lines) happens
// in the order the plans were handed over, and the rest of the run neither
// writes nor prints while plans are outstanding, so a run prints and leaves
// exactly what applying each plan at once would. Planning only reads; where
// it looks at what earlier sections may have written (DecisionLooksAtFiles),
// the caller drains first.

#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <thread>

#include "driver/job_run.h"
#include "jobs/job_file.h"
#include "jobs/section_plan.h"
#include "jobs/shortcut_writer.h"

namespace lw {

class SectionWriter {
 public:
  // `settings` are the run's; the log lines of each plan go to the plan's
  // log path. With `background` false every plan is applied at once, on the
  // caller's thread.
  SectionWriter(const JobSettings& settings, bool background);
  // Applies what was handed over and is not done yet (as an inline run
  // would have done before whatever ends the run early); a failure then is
  // not reported.
  ~SectionWriter();

  SectionWriter(const SectionWriter&) = delete;
  SectionWriter& operator=(const SectionWriter&) = delete;

  // Hands `plan` over, to be applied after every plan handed over before it.
  // Waits while many plans are outstanding. Raises what applying an earlier
  // plan raised (and applies nothing more after that one).
  void Apply(SectionPlan plan);

  // Returns once every plan handed over has been applied; raises as Apply.
  void Drain();

  // Drain(), then the count of each result.
  RunSummary Finish();

 private:
  void ApplyNow(const SectionPlan& plan);
  void Work();
  // Raises the background failure, if any (mutex_ held).
  void RethrowFailure();

  JobSettings settings_;  // LogPath follows the plan being applied
  KnownFolders folders_;
  RunSummary summary_;

  const bool background_;
  std::mutex mutex_;
  std::condition_variable work_;      // the writer: plans queued, or stop
  std::condition_variable progress_;  // the planner: room in the queue, or drained
  std::deque<SectionPlan> queue_;
  bool busy_ = false;  // the writer holds plans taken from the queue
  bool stop_ = false;
  std::exception_ptr failure_;
  std::thread thread_;  // last: started once everything above is made
};

}  // namespace lw

#endif  // LW_DRIVER_SECTION_WRITER_H_
