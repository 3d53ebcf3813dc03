#include "jobs/retirement.h"

#include <set>
#include <string>
#include <utility>
#include <vector>

#include "common/ascii_case.h"
#include "common/sha256.h"
#include "jobs/job_keys.h"
#include "jobs/link_compare.h"
#include "jobs/section_plan.h"
#include "lnk/internet_shortcut.h"
#include "lnk/shell_link_read.h"
#include "platform/clock.h"
#include "platform/path_rules.h"
#include "platform/run_text.h"

namespace lw {
namespace {

// One name for every way of writing a full path, as UTF-8: "/" between its
// parts, no trailing separator, and in one letter case where the file system
// ignores it (the letters a to z, as ForeseenFileSystem compares).
std::string KeyOf(const std::string& utf8_full_path) {
  std::string key = utf8_full_path;
  for (char& c : key) {
    if (c == '\\') c = '/';
  }
  while (key.size() > 1 && key.back() == '/') key.pop_back();
  return PathsIgnoreCase() ? AsciiUpper(key) : key;
}

// A link's path as a record holds it: full, in the system's form, UTF-8.
std::string RecordPath(FileSystem& files, RunText& text, const std::string& link_file) {
  return text.ToUtf8(files.FullPath(files.SystemPathForm(link_file)));
}

}  // namespace

bool IsShortcutFile(const std::string& path, const std::string& bytes) {
  if (lnk::HasShellLinkHeader(bytes)) return true;
  return LinkKindOf(path) == LinkKind::kInternetShortcut && lnk::ReadInternetShortcut(bytes).has_value();
}

std::vector<Retirement> DecideRetirements(FileSystem& files, RunText& text,
                                          const std::vector<StateRecord>& previous,
                                          const std::vector<LinkOutcome>& outcomes) {
  std::set<std::string> applied, failed_paths, failed_sections;
  for (const LinkOutcome& o : outcomes) {
    const std::string key = o.link_file.empty() ? std::string() : KeyOf(RecordPath(files, text, o.link_file));
    if (o.fate == LinkFate::kApplied) applied.insert(key);
    if (o.fate == LinkFate::kFailed) {
      if (!key.empty()) failed_paths.insert(key);
      failed_sections.insert(ShortcutSection(o.section));
    }
  }
  std::vector<Retirement> out;
  std::set<std::string> seen;
  for (const StateRecord& record : previous) {
    const std::string key = KeyOf(record.path);
    if (applied.count(key) > 0 || !seen.insert(key).second) continue;
    Retirement r;
    r.record = record;
    // A failure is no retirement: the section may well apply again.
    if (failed_paths.count(key) > 0 || failed_sections.count(AsciiUpper(record.section)) > 0) {
      r.path = text.FromUtf8(record.path).value_or(std::string());
      out.push_back(std::move(r));
      continue;
    }
    const std::optional<std::string> path = text.FromUtf8(record.path);
    if (!path) {
      out.push_back(std::move(r));  // kKeep: this run cannot name it
      continue;
    }
    r.path = *path;
    if (files.FolderExists(r.path)) {
      r.action = RetirementAction::kChanged;  // never entered, never removed
    } else if (const std::optional<std::string> bytes = files.ReadFileBytes(r.path, kMaxLinkFileBytes + 1)) {
      const bool same = bytes->size() <= kMaxLinkFileBytes && IsShortcutFile(r.path, *bytes) &&
                        Sha256Hex(*bytes) == record.hash;
      r.action = same ? RetirementAction::kRemove : RetirementAction::kChanged;
    } else if (!files.FileExists(r.path)) {
      r.action = RetirementAction::kGone;
    }  // else there but unreadable now: kKeep, looked at again next time
    out.push_back(std::move(r));
  }
  return out;
}

std::vector<StateRecord> NextState(FileSystem& files, RunText& text, const std::vector<LinkOutcome>& outcomes,
                                   const std::vector<Retirement>& retirements) {
  std::vector<StateRecord> records;
  std::vector<std::string> keys;
  for (const LinkOutcome& o : outcomes) {
    if (o.fate != LinkFate::kApplied || o.link_file.empty()) continue;
    const std::optional<std::string> bytes = files.ReadFileBytes(o.link_file, kMaxLinkFileBytes + 1);
    if (!bytes || bytes->size() > kMaxLinkFileBytes) continue;
    StateRecord record{Sha256Hex(*bytes), ShortcutSection(o.section), RecordPath(files, text, o.link_file)};
    const std::string key = KeyOf(record.path);
    size_t i = 0;
    while (i < keys.size() && keys[i] != key) ++i;
    if (i < keys.size()) {
      records[i] = std::move(record);
    } else {
      keys.push_back(key);
      records.push_back(std::move(record));
    }
  }
  for (const Retirement& r : retirements) {
    const bool failed_removal = r.action == RetirementAction::kRemove && r.result != 0;
    if (r.action == RetirementAction::kKeep || failed_removal) records.push_back(r.record);
  }
  return records;
}

std::string StateLockPath(const std::string& state_path) { return state_path + ".lock"; }

FileSystem::LockAttempt LockStateFile(FileSystem& files, Clock& clock, const std::string& state_path) {
  const std::string lock_path = StateLockPath(state_path);
  for (int waited = 0;; waited += kStateLockPollMs) {
    FileSystem::LockAttempt attempt = files.TryLock(lock_path);
    if (attempt.result != FileSystem::LockResult::kBusy || waited >= kStateLockWaitMs) return attempt;
    clock.Sleep(kStateLockPollMs);
  }
}

LoadedState LoadStateFile(FileSystem& files, const std::string& path) {
  LoadedState state;
  if (files.FolderExists(path)) {
    state.kind = LoadedState::Kind::kUnreadable;
    state.why = "it is a folder";
    return state;
  }
  // The state is the file of that name itself, never one a link leads to.
  if (files.EntryAt(path).kind == FileSystem::EntryFacts::Kind::kLink) {
    state.kind = LoadedState::Kind::kUnreadable;
    state.why = "it is a symbolic link or junction";
    return state;
  }
  const std::optional<std::string> bytes = files.ReadFileBytes(path, kMaxStateFileBytes + 1);
  if (!bytes) {
    if (!files.FileExists(path)) return state;  // the first run
    state.kind = LoadedState::Kind::kUnreadable;
    state.why = "it cannot be opened";
    return state;
  }
  if (bytes->size() > kMaxStateFileBytes) {
    state.kind = LoadedState::Kind::kUnreadable;
    state.why = "it is too big to be a state file";
    return state;
  }
  std::optional<std::vector<StateRecord>> records = ParseStateFile(*bytes, &state.why);
  if (!records) {
    state.kind = LoadedState::Kind::kUnreadable;
    return state;
  }
  state.kind = LoadedState::Kind::kRead;
  state.records = std::move(*records);
  return state;
}

std::string UntrustedStateProblem(FileSystem& files, const std::string& path) {
  if (!files.RunsPrivileged()) return std::string();
  const std::string why = files.FolderOpenToOthers(path);
  if (why.empty()) return std::string();
  return "the state file " + path + " is not used by a privileged run: " + why;
}

std::string SaveStateFile(FileSystem& files, const std::string& path, const std::vector<StateRecord>& records) {
  return files.SaveWholeFile(path, FormatStateFile(records));
}

}  // namespace lw
