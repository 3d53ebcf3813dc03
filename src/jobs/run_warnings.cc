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
  return std::string(KeyName(JobKey::kTargetFile)) +
         " is a quoted path followed by more text, and all of it becomes the link's target; write " +
         KeyText(JobKey::kTargetFile, text.substr(1, close - 1)) + " and " +
         KeyText(JobKey::kArguments, rest + (own.empty() ? "" : " " + own));
}

std::vector<std::string> SectionWarnings(const SectionPlan& plan) {
  std::vector<std::string> warnings;
  const WrittenSection& written = plan.spec.written;
  for (const std::string& key : written.keys) {
    std::string text = UnknownKeyText(key, KnownSectionKeys());
    if (!text.empty()) warnings.push_back(std::move(text));
  }
  const std::string& target = plan.spec.link.target;
  const size_t first = target.find_first_not_of(" \t");
  if (first != std::string::npos && (target[first] == '"' || target[first] == '\'')) {
    // The advice names the lines as the job file has them, tokens unexpanded;
    // the expanded target serves when only a token's value brought the quote.
    std::string advice =
        QuotedTargetAdvice(written.Value(JobKey::kTargetFile), written.Value(JobKey::kArguments));
    if (advice.empty()) advice = QuotedTargetAdvice(target, plan.spec.link.arguments);
    if (!advice.empty()) warnings.push_back(std::move(advice));
  }
  const std::string& allow = plan.spec.written.Value(JobKey::kSafetyAllow);
  for (const std::string& name : UnknownSafetyNames(plan.spec)) {
    warnings.push_back(KeyText(JobKey::kSafetyAllow, allow) + " names no safety rule " + name +
                       ": it keeps nothing quiet");
  }
  // The link's risks as PrepareSection found them (none with
  // SafetyCheck=Error, where they refuse the link, or Off).
  warnings.insert(warnings.end(), plan.risk_warnings.begin(), plan.risk_warnings.end());
  return warnings;
}

}  // namespace lw
