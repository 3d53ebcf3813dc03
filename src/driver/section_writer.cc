#include "driver/section_writer.h"

#include <utility>

namespace lw {
namespace {

// How far planning may run ahead of writing. Each plan is a few hundred
// bytes; far enough ahead that the writer never waits for the planner, and
// that the planner, which is the faster one, waits once per many sections
// instead of once per section.
constexpr size_t kMaxQueued = 64;

}  // namespace

SectionWriter::SectionWriter(const JobSettings& settings, bool background)
    : settings_(settings), background_(background) {
  if (background_) thread_ = std::thread([this] { Work(); });
}

SectionWriter::~SectionWriter() {
  if (!background_) return;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stop_ = true;
  }
  work_.notify_one();
  thread_.join();
}

void SectionWriter::ApplyNow(const SectionPlan& plan) {
  settings_.LogPath = plan.log_path;
  summary_.Count(ApplySectionPlan(plan, settings_, &folders_));
}

void SectionWriter::RethrowFailure() {
  if (failure_) std::rethrow_exception(failure_);
}

void SectionWriter::Apply(SectionPlan plan) {
  if (!background_) {
    ApplyNow(plan);
    return;
  }
  std::unique_lock<std::mutex> lock(mutex_);
  progress_.wait(lock, [this] { return queue_.size() < kMaxQueued || failure_; });
  RethrowFailure();
  const bool was_idle = queue_.empty() && !busy_;
  queue_.push_back(std::move(plan));
  lock.unlock();
  if (was_idle) work_.notify_one();
}

void SectionWriter::Drain() {
  if (!background_) return;
  std::unique_lock<std::mutex> lock(mutex_);
  progress_.wait(lock, [this] { return (queue_.empty() && !busy_) || failure_; });
  RethrowFailure();
}

RunSummary SectionWriter::Finish() {
  Drain();
  return summary_;
}

void SectionWriter::Work() {
  std::deque<SectionPlan> batch;
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    work_.wait(lock, [this] { return !queue_.empty() || stop_; });
    if (queue_.empty()) return;  // stopped, and everything applied
    // The whole queue at once: one lock per batch rather than per plan, and
    // the planner gets all the room back.
    batch.swap(queue_);
    busy_ = true;
    lock.unlock();
    progress_.notify_one();
    std::exception_ptr failure;
    for (const SectionPlan& plan : batch) {
      try {
        ApplyNow(plan);
      } catch (...) {
        failure = std::current_exception();
        break;
      }
    }
    batch.clear();
    lock.lock();
    busy_ = false;
    if (failure) {
      // Nothing after a failed plan is applied, as in a run that stops there.
      failure_ = failure;
      queue_.clear();
      lock.unlock();
      progress_.notify_one();
      lock.lock();
      work_.wait(lock, [this] { return stop_; });
      return;
    }
    if (queue_.empty()) progress_.notify_one();  // drained
  }
}

}  // namespace lw
