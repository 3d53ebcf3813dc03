#include "jobs/section_plan.h"

#include <cstdio>

#include "platform/file_system.h"
#include "platform/platform.h"
#include "tokens/token_engine.h"

namespace lw {

SectionPlan PlanSection(const JobSettings& settings, int32_t n, const std::string& log_path) {
  SectionPlan plan;
  plan.number = n;
  plan.log_path = log_path;
  plan.tokens_on = !settings.TokensOff;
  if (!ReadShortcutDefinition(settings, n, plan.spec)) return plan;
  if (plan.tokens_on) ExpandShortcutFields(plan.spec, plan.log_path);
  // The files the run creates, in the system's own form, printed and logged
  // as created; the link's own fields stay as the job wrote them.
  plan.spec.LinkFile = Sys().files->SystemPathForm(plan.spec.LinkFile);
  plan.log_path = Sys().files->SystemPathForm(plan.log_path);
  plan.action = SectionAction::kWrite;
  return plan;
}

void ExpandShortcutFields(ShortcutSpec& spec, std::string& log_path) {
  LinkProperties& link = spec.link;
  ExpandTokensInPlace(link.target);
  ExpandTokensInPlace(link.working_directory);
  ExpandTokensInPlace(link.description);
  ExpandTokensInPlace(spec.LinkFile);
  ExpandTokensInPlace(log_path);
  ExpandTokensInPlace(link.icon_path);
  ExpandTokensInPlace(link.arguments);
}

std::vector<std::string> DescribeSectionPlan(const SectionPlan& plan) {
  const std::string section = "[SHORTCUT" + std::to_string(plan.number) + "]";
  if (plan.action == SectionAction::kNotRead) {
    return {section + " not read: section, TargetFile or ShortcutFile missing"};
  }
  const ShortcutSpec& spec = plan.spec;
  const LinkProperties& link = spec.link;
  char hotkey[8];
  std::snprintf(hotkey, sizeof hotkey, "0x%04X", static_cast<unsigned>(link.hotkey));
  std::vector<std::string> lines = {section + " write " + spec.LinkFile};
  auto add = [&lines](const char* key, const std::string& value) {
    lines.push_back(std::string("    ") + key + "=" + value);
  };
  add("TargetFile", link.target);
  add("Arguments", link.arguments);
  add("WorkingDirectory", link.working_directory);
  add("Description", link.description);
  add("IconFile", link.icon_path);
  add("IconIndex", std::to_string(link.icon_index));
  add("ShowCommand", std::to_string(link.show_command));
  add("HotKey", hotkey);
  add("ForceDir", spec.MakeFolder ? "1" : "0");
  return lines;
}

}  // namespace lw
