#include "jobs/section_plan.h"

#include <cstdio>
#include <optional>

#include "jobs/conditions.h"
#include "jobs/link_compare.h"
#include "lnk/shell_link_read.h"
#include "platform/file_system.h"
#include "platform/platform.h"
#include "tokens/token_engine.h"
#include "tokens/token_table.h"

namespace lw {
namespace {

bool SameText(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'a' && x <= 'z') x = static_cast<char>(x - 32);
    if (y >= 'a' && y <= 'z') y = static_cast<char>(y - 32);
    if (x != y) return false;
  }
  return true;
}

bool Exists(FileSystem& files, const std::string& path) {
  if (path.empty()) return false;
  if (files.FileExists(path) || files.FolderExists(path)) return true;
  // A pattern in the last part ("C:\Program Files\Acme*\app.exe" is not one;
  // "C:\Tools\acme*.exe" is) matches as a directory listing would.
  return path.find_first_of("*?") != std::string::npos && files.EntryExists(path);
}

// The first condition that does not hold, as "Key=value" as written; empty
// when all hold. A malformed OnlyIf is a problem of the definition instead.
std::string FailedCondition(const ShortcutSpec& spec, FileSystem& files) {
  for (const SectionCondition& c : spec.conditions) {
    bool holds = true;
    if (c.key == "OnlyIfExists") {
      holds = Exists(files, c.expanded);
    } else if (c.key == "OnlyIfNotExists") {
      holds = !Exists(files, c.expanded);
    } else if (std::optional<TextCondition> t = ParseTextCondition(c.expanded)) {
      holds = TextConditionHolds(*t);
    }
    if (!holds) return c.key + "=" + c.value;
  }
  return std::string();
}

std::string MalformedCondition(const ShortcutSpec& spec) {
  for (const SectionCondition& c : spec.conditions) {
    if (c.key == "OnlyIf" && !ParseTextCondition(c.expanded)) {
      return "OnlyIf=" + c.value + " has no \"=\" or \"!=\"";
    }
  }
  return std::string();
}

// The token a link path begins with ("#STARTMENU#" of "#STARTMENU#\App.lnk")
// when its value is empty here: the path would then start at the root of the
// file system, a place nobody asked for. Empty when there is none.
std::string EmptyLeadingToken(const std::string& raw_path, TokenEngine& engine) {
  if (raw_path.size() < 3 || raw_path[0] != '#') return std::string();
  const size_t end = raw_path.find('#', 1);
  if (end == std::string::npos) return std::string();
  const std::string name = raw_path.substr(0, end + 1);
  const TokenTable& table = engine.Table();
  for (int i = 0; i < table.Count(); ++i) {
    if (SameText(table.NameAt(i), name)) return table.ValueAt(i).empty() ? name : std::string();
  }
  return std::string();
}

// Decides what the action asks, given what is at the link's path now.
void DecideAction(SectionPlan& plan, FileSystem& files) {
  const ShortcutSpec& spec = plan.spec;
  switch (spec.action) {
    case LinkAction::kReplace:
    case LinkAction::kInvalid:
      plan.action = SectionAction::kWrite;
      return;
    case LinkAction::kCreate:
      plan.action = files.FileExists(spec.LinkFile) ? SectionAction::kUnchanged
                                                    : SectionAction::kWrite;
      return;
    case LinkAction::kUpdate: {
      plan.action = SectionAction::kWrite;
      if (!files.FileExists(spec.LinkFile)) return;  // nothing there: created
      plan.outcome = WriteOutcome::kUpdated;
      const std::optional<std::string> bytes = files.ReadFileBytes(spec.LinkFile, kMaxLinkFileBytes);
      std::optional<LinkProperties> existing;
      if (bytes && bytes->size() < kMaxLinkFileBytes) existing = ReadExistingLink(*bytes);
      if (!existing) {
        plan.changes = {"unreadable link replaced"};
        return;
      }
      plan.changes = DifferingProperties(AsStored(spec.link), *existing);
      if (plan.changes.empty()) plan.action = SectionAction::kUnchanged;
      return;
    }
    case LinkAction::kDelete: {
      if (!files.FileExists(spec.LinkFile)) {
        plan.action = SectionAction::kUnchanged;
        return;
      }
      const std::optional<std::string> head = files.ReadFileBytes(spec.LinkFile, 0x4C);
      if (head && lnk::HasShellLinkHeader(*head)) {
        plan.action = SectionAction::kDelete;
      } else {
        plan.action = SectionAction::kRefuse;
        plan.problem = "not a shell link";
      }
      return;
    }
  }
}

}  // namespace

SectionPlan PlanSection(const JobSettings& settings, int32_t n, const std::string& log_path,
                        TokenEngine* engine) {
  SectionPlan plan;
  plan.number = n;
  plan.log_path = log_path;
  plan.tokens_on = engine != nullptr;
  if (!ReadShortcutDefinition(settings, n, plan.spec)) {
    plan.problem = DefinitionProblem(settings, plan.spec);
    return plan;
  }
  if (engine != nullptr) {
    const std::string token = EmptyLeadingToken(plan.spec.LinkFile, *engine);
    if (!token.empty()) {
      plan.problem = "ShortcutFile begins with " + token + ", which is empty on this system";
      return plan;
    }
    ExpandShortcutFields(plan.spec, plan.log_path, *engine);
  }

  plan.problem = MalformedCondition(plan.spec);
  if (!plan.problem.empty()) return plan;
  FileSystem& files = *Sys().files;
  plan.condition = FailedCondition(plan.spec, files);
  if (!plan.condition.empty()) {
    plan.action = SectionAction::kSkip;
    return plan;
  }
  DecideAction(plan, files);
  return plan;
}

void ExpandShortcutFields(ShortcutSpec& spec, std::string& log_path, TokenEngine& engine) {
  LinkProperties& link = spec.link;
  engine.ExpandTokensInPlace(link.target);
  engine.ExpandTokensInPlace(link.working_directory);
  engine.ExpandTokensInPlace(link.description);
  engine.ExpandTokensInPlace(spec.LinkFile);
  engine.ExpandTokensInPlace(log_path);
  engine.ExpandTokensInPlace(link.icon_path);
  engine.ExpandTokensInPlace(link.arguments);
  for (SectionCondition& c : spec.conditions) engine.ExpandTokensInPlace(c.expanded);
}

std::vector<std::string> DescribeSectionPlan(const SectionPlan& plan) {
  const std::string section = "[SHORTCUT" + std::to_string(plan.number) + "]";
  const ShortcutSpec& spec = plan.spec;
  std::string head;
  switch (plan.action) {
    case SectionAction::kNotRead:
      return {section + " not read: " + plan.problem};
    case SectionAction::kSkip:
      return {section + " skip " + spec.LinkFile + ": " + plan.condition + " not met"};
    case SectionAction::kRefuse:
      return {section + " refuse " + spec.LinkFile + ": " + plan.problem};
    case SectionAction::kUnchanged:
      return {section + " unchanged " + spec.LinkFile};
    case SectionAction::kDelete:
      return {section + " delete " + spec.LinkFile};
    case SectionAction::kWrite:
      head = section + (plan.outcome == WriteOutcome::kUpdated ? " update " : " write ") +
             spec.LinkFile;
      if (!plan.changes.empty()) {
        std::string list;
        for (const std::string& c : plan.changes) list += (list.empty() ? "" : ", ") + c;
        head += " (" + list + ")";
      }
      break;
  }
  const LinkProperties& link = spec.link;
  char hotkey[8];
  std::snprintf(hotkey, sizeof hotkey, "0x%04X", static_cast<unsigned>(link.hotkey));
  std::vector<std::string> lines = {head};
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
