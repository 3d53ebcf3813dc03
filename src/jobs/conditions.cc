#include "jobs/conditions.h"

#include "common/ascii_case.h"

namespace lw {
namespace {

}  // namespace

bool WildcardMatch(const std::string& pattern, const std::string& text) {
  // The classic greedy match with one backtrack point: the last "*" seen and
  // where in the text it began to match. Linear for one star, and never
  // exponential for many.
  size_t p = 0, t = 0;
  size_t star = std::string::npos, star_text = 0;
  while (t < text.size()) {
    if (p < pattern.size() && pattern[p] == '*') {
      star = p++;
      star_text = t;
    } else if (p < pattern.size() && (pattern[p] == '?' || AsciiUpper(pattern[p]) == AsciiUpper(text[t]))) {
      ++p;
      ++t;
    } else if (star != std::string::npos) {
      p = star + 1;
      t = ++star_text;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

std::optional<TextCondition> ParseTextCondition(const std::string& value) {
  const size_t eq = value.find('=');
  if (eq == std::string::npos) return std::nullopt;
  TextCondition c;
  c.negated = eq > 0 && value[eq - 1] == '!';
  c.text = value.substr(0, c.negated ? eq - 1 : eq);
  const std::string list = value.substr(eq + 1);
  size_t start = 0;
  for (;;) {
    const size_t semi = list.find(';', start);
    c.patterns.push_back(list.substr(start, semi - start));
    if (semi == std::string::npos) break;
    start = semi + 1;
  }
  return c;
}

bool TextConditionHolds(const TextCondition& condition) {
  bool any = false;
  for (const std::string& p : condition.patterns) any = any || WildcardMatch(p, condition.text);
  return condition.negated ? !any : any;
}

}  // namespace lw
