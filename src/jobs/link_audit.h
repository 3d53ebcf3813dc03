#ifndef LW_JOBS_LINK_AUDIT_H_
#define LW_JOBS_LINK_AUDIT_H_

// The audit of the links a machine already has: what `lwbuild /A FOLDER`
// reports. Every .lnk and .url file under a folder is read, nothing is
// changed, and each gets its findings: the risks of lnk/link_risks.h and
// what only a link on disk can show (a target that is gone, a file the
// strict reader refuses, a link whose stored targets disagree).

#include <string>
#include <string_view>
#include <vector>

namespace lw {

struct RunContext;

// The names of the findings beside the risks of lnk/link_risks.h, as
// documented.
inline constexpr std::string_view kUnreadableLink = "Unreadable";
inline constexpr std::string_view kStrictRefused = "StrictRefused";
inline constexpr std::string_view kMissingTarget = "MissingTarget";
inline constexpr std::string_view kMissingDrive = "MissingDrive";
inline constexpr std::string_view kTargetMismatch = "TargetMismatch";

struct AuditFinding {
  std::string_view name;  // kMissingTarget... or a lnk/link_risks.h name
  std::string text;       // what is wrong and what to do, one sentence (UTF-8)
  bool operator==(const AuditFinding&) const = default;
};

struct AuditedLink {
  std::string path;    // the file's full path, UTF-8
  std::string target;  // the target as the link holds it (UTF-8); empty when unreadable
  std::vector<AuditFinding> findings;  // in the order listed below; empty: nothing found
};

// The audit of every .lnk and .url file under `folder` (any depth, path
// order as the export lists them), through `run`'s file system and
// environment; `folder` and the names are in the run's text. For each file:
//
//  - kUnreadableLink: it cannot be read, or is no link our reader can read
//    (then nothing else is judged);
//  - kStrictRefused: a .lnk that departs from the format (the first
//    departure named); it is judged further as far as it can be read;
//  - kTargetMismatch: a .lnk whose ID list, LinkInfo and environment block
//    (those present) name different targets, the pattern of a link that
//    shows one target and starts another. The environment block's
//    %VARIABLES% are expanded with this run's environment; one that begins
//    with a variable also agrees with any path that ends as the rest of it
//    does, since the others were worked out for whoever made the link;
//  - the risks of lnk/link_risks.h (LinkRisks), and kWritableTarget for a
//    link in a folder of all users (jobs/link_safety.h, WritableTargetOf);
//  - kMissingDrive: the target is a drive path (C:\...) on a drive that is
//    not there, or a UNC path on a share that cannot be reached;
//    kMissingTarget: the drive or share is there, the target is not. Only
//    targets that are paths are looked for (not a URL, a shell object or a
//    relative path); %VARIABLES% expanded first.
std::vector<AuditedLink> AuditLinks(const RunContext& run, const std::string& folder);

}  // namespace lw

#endif  // LW_JOBS_LINK_AUDIT_H_
