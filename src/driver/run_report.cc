#include "driver/run_report.h"

#include "jobs/job_keys.h"

namespace lw {
namespace {

std::string ActionName(LinkAction action) {
  switch (action) {
    case LinkAction::kReplace:
      return "Replace";
    case LinkAction::kCreate:
      return "Create";
    case LinkAction::kUpdate:
      return "Update";
    case LinkAction::kDelete:
      return "Delete";
    case LinkAction::kInvalid:
      break;
  }
  return {};
}

}  // namespace

SectionReport SectionReportOf(const SectionPlan& plan, SectionResult result, std::string_view outcome) {
  SectionReport r;
  r.number = plan.number;
  r.section = ShortcutSection(plan.number);
  r.result = result;
  r.outcome = outcome;
  if (plan.action != SectionAction::kNotRead) {
    r.action = ActionName(plan.spec.action);
    r.link = plan.spec.LinkFile;
  }
  if (result == SectionResult::kUpdated) r.changes = plan.changes;
  if (result == SectionResult::kSkipped) r.condition = plan.condition;
  return r;
}

}  // namespace lw
