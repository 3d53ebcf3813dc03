#include "jobs/run_warnings.h"

#include <utility>

#include "jobs/job_check.h"
#include "jobs/job_keys.h"
#include "jobs/link_safety.h"

namespace lw {
namespace {

std::string TrimBlanks(const std::string& text) {
  const size_t begin = text.find_first_not_of(" \t");
  if (begin == std::string::npos) return std::string();
  return text.substr(begin, text.find_last_not_of(" \t") - begin + 1);
}

}  // namespace

std::string QuotedTargetAdvice(const std::string& target, const std::string& arguments) {
  const std::string text = TrimBlanks(target);
  if (text.size() < 3 || (text[0] != '"' && text[0] != '\'')) return std::string();
  const size_t close = text.find(text[0], 1);
  if (close == std::string::npos || close == 1) return std::string();
  const std::string rest = TrimBlanks(text.substr(close + 1));
  if (rest.empty()) return std::string();
  const std::string own = TrimBlanks(arguments);
  return "TargetFile is a quoted path followed by more text, and all of it becomes the link's target;"
         " write TargetFile=" + text.substr(1, close - 1) + " and Arguments=" + rest +
         (own.empty() ? "" : " " + own);
}

std::vector<std::string> SectionWarnings(Profile& profile, const JobSettings& settings,
                                         const SectionPlan& plan) {
  std::vector<std::string> warnings;
  for (const std::string& key : plan.spec.keys) {
    std::string text = UnknownKeyText(key, KnownSectionKeys());
    if (!text.empty()) warnings.push_back(std::move(text));
  }
  const std::string& target = plan.spec.link.target;
  const size_t first = target.find_first_not_of(" \t");
  if (first != std::string::npos && (target[first] == '"' || target[first] == '\'')) {
    // The advice names the lines as the job file has them, tokens unexpanded;
    // the expanded target serves when only a token's value brought the quote.
    const std::string section = ShortcutSection(plan.number);
    std::string advice =
        QuotedTargetAdvice(ReadJobString(profile, settings.JobFile, section, "TargetFile"),
                           ReadJobString(profile, settings.JobFile, section, "Arguments"));
    if (advice.empty()) advice = QuotedTargetAdvice(target, plan.spec.link.arguments);
    if (!advice.empty()) warnings.push_back(std::move(advice));
  }
  for (const std::string& name : UnknownSafetyNames(plan.spec)) {
    warnings.push_back(KeyText(JobKey::kSafetyAllow, plan.spec.safety_allow) + " names no safety rule " +
                       name + ": it keeps nothing quiet");
  }
  // With SafetyCheck=Error the risks are the section's errors instead
  // (PrepareSection), with SafetyCheck=Off nothing.
  if (plan.action != SectionAction::kNotRead && settings.safety_check == SafetyCheck::kWarn) {
    for (const lnk::LinkRisk& risk : UnallowedRisks(settings, plan.spec)) {
      warnings.push_back(SafetyText(risk));
    }
  }
  return warnings;
}

}  // namespace lw
