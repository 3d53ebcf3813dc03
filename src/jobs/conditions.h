#ifndef LW_JOBS_CONDITIONS_H_
#define LW_JOBS_CONDITIONS_H_

// The text tests of a section's OnlyIf condition.

#include <optional>
#include <string>
#include <vector>

namespace lw {

// True when `text` matches the wildcard `pattern`: "*" stands for any run of
// characters (none included), "?" for exactly one, every other character for
// itself without regard to the letter case of a to z.
bool WildcardMatch(const std::string& pattern, const std::string& text);

// An OnlyIf value split at its first "=" or "!=".
struct TextCondition {
  std::string text;                   // what is tested
  bool negated = false;               // "!=": holds when no pattern matches
  std::vector<std::string> patterns;  // the ";"-separated patterns
};

// Splits `value` at its first "!=" or "=" (whichever comes first) and the
// patterns at ";". nullopt when the value holds neither.
std::optional<TextCondition> ParseTextCondition(const std::string& value);

// True when the condition holds: "=" when any pattern matches the text, "!="
// when none does.
bool TextConditionHolds(const TextCondition& condition);

}  // namespace lw

#endif  // LW_JOBS_CONDITIONS_H_
