#include "support/section_plan_description.h"

#include <cstdio>
#include <string_view>

#include "common/join.h"
#include "jobs/job_keys.h"

namespace lw {

std::vector<std::string> DescribeSectionPlan(const SectionPlan& plan) {
  const std::string section = "[" + ShortcutSection(plan.number) + "]";
  const ShortcutSpec& spec = plan.spec;
  std::string head;
  switch (plan.action) {
    case SectionAction::kNotRead:
      return {section + " not read: " + plan.problem};
    case SectionAction::kSkip:
      return {section + " skip " + spec.link_file + ": " + plan.condition + " not met"};
    case SectionAction::kRefuse:
      return {section + " refuse " + spec.link_file + ": " + plan.problem};
    case SectionAction::kUnchanged:
      return {section + " unchanged " + spec.link_file};
    case SectionAction::kDelete:
      return {section + " delete " + spec.link_file};
    case SectionAction::kPending:
      return {section + " not decided " + spec.link_file};
    case SectionAction::kWrite:
      head = section + (plan.outcome == WriteOutcome::kUpdated ? " update " : " write ") +
             spec.link_file;
      if (!plan.changes.empty()) head += " (" + JoinTexts(plan.changes, ", ") + ")";
      break;
  }
  const LinkProperties& link = spec.link;
  char hotkey[8];
  std::snprintf(hotkey, sizeof hotkey, "0x%04X", static_cast<unsigned>(link.hotkey));
  std::vector<std::string> lines = {head};
  auto add = [&lines](std::string_view key, const std::string& value) {
    lines.push_back("    " + std::string(key) + "=" + value);
  };
  add(KeyName(JobKey::kTargetFile), link.target);
  add(KeyName(JobKey::kArguments), link.arguments);
  add(KeyName(JobKey::kWorkingDirectory), link.working_directory);
  add(KeyName(JobKey::kDescription), link.description);
  add(KeyName(JobKey::kIconFile), link.icon_path);
  add(KeyName(JobKey::kIconIndex), std::to_string(link.icon_index));
  add("ShowCommand", std::to_string(link.show_command));  // the link's, not ShowWindow's value
  add(KeyName(JobKey::kHotKey), hotkey);
  add(KeyName(JobKey::kRunAsAdmin), link.run_as_admin ? "1" : "0");
  add(KeyName(JobKey::kAppUserModelId), link.app_user_model_id);
  add(KeyName(JobKey::kPreventPinning), link.prevent_pinning ? "1" : "0");
  add(KeyName(JobKey::kForceDir), spec.force_dir ? "1" : "0");
  return lines;
}

}  // namespace lw
