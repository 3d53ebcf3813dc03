#include "jobs/link_safety.h"

#include <algorithm>
#include <string_view>

#include "jobs/job_file.h"
#include "jobs/link_compare.h"

namespace lw {

std::vector<lnk::LinkRisk> UnallowedRisks(const JobSettings& settings, const ShortcutSpec& spec) {
  if (settings.safety_check == SafetyCheck::kOff || spec.action == LinkAction::kDelete ||
      spec.action == LinkAction::kInvalid) {
    return {};
  }
  std::vector<std::string_view> allowed;
  for (const std::string& word : spec.safety_allow) {
    std::string_view name;
    if (lnk::IsLinkRiskName(word, &name)) allowed.push_back(name);
  }
  std::vector<lnk::LinkRisk> risks =
      lnk::LinkRisks(spec.link, LinkKindOf(spec.LinkFile) == LinkKind::kInternetShortcut);
  std::erase_if(risks, [&](const lnk::LinkRisk& r) {
    return std::find(allowed.begin(), allowed.end(), r.name) != allowed.end();
  });
  return risks;
}

std::string SafetyText(const lnk::LinkRisk& risk) {
  const std::string name(risk.name);
  return "unsafe link (" + name + "): " + risk.text + "; SafetyAllow=" + name + " keeps it quiet";
}

std::vector<std::string> UnknownSafetyNames(const ShortcutSpec& spec) {
  std::vector<std::string> unknown;
  for (const std::string& word : spec.safety_allow) {
    if (!lnk::IsLinkRiskName(word)) unknown.push_back(word);
  }
  return unknown;
}

}  // namespace lw
