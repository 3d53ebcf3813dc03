#include "driver/teller.h"

#include "jobs/job_keys.h"

namespace lw {

SectionOutcome OutcomeOf(const SectionPlan& plan, SectionResult result, std::string_view outcome) {
  SectionOutcome o;
  o.number = plan.number;
  o.result = result;
  o.outcome = outcome;
  o.tokens_on = plan.tokens_on;
  if (plan.action != SectionAction::kNotRead) {
    o.action = plan.spec.action;
    o.link = plan.spec.LinkFile;
  }
  if (result == SectionResult::kUpdated) o.changes = plan.changes;
  if (result == SectionResult::kSkipped) o.condition = plan.condition;
  return o;
}

JobNotice NoticeOf(const CheckFinding& f, bool ends_run) {
  JobNotice n;
  n.error = f.error;
  n.line = f.Line();
  n.finding = f;
  n.ends_run = ends_run;
  return n;
}

JobNotice EndingLine(std::string line) {
  JobNotice n;
  n.error = true;
  n.line = std::move(line);
  n.ends_run = true;
  return n;
}

std::string SectionName(int32_t number) {
  return number > 0 ? ShortcutSection(number) : std::string("no longer applied");
}

std::string SectionTag(int32_t number) { return "[" + SectionName(number) + "]"; }

Teller& NoTeller() {
  static SilentTeller silent;
  return silent;
}

void Tellers::Job(const JobNotice& notice) {
  for (Teller* sink : sinks_) sink->Job(notice);
}

void Tellers::Section(const SectionOutcome& outcome) {
  for (Teller* sink : sinks_) sink->Section(outcome);
}

void Tellers::Finished(const SectionCounts& counts) {
  for (Teller* sink : sinks_) sink->Finished(counts);
}

}  // namespace lw
