#ifndef LW_PLATFORM_GROUP_FACTS_H_
#define LW_PLATFORM_GROUP_FACTS_H_

// The groups of the user running the program, for the membership conditions
// of a section (OnlyIfMemberOf, OnlyIfNotMemberOf). A call never throws; a
// fake may throw to stand for an error raised inside it.

#include <string>
#include <vector>

namespace lw {

// One group the user is a member of. Texts are UTF-8 in every text form of a
// run (the caller brings the run's text over to compare).
struct GroupFact {
  std::string domain;    // the account domain ("BUILTIN", "CORP"); empty when
                         // the system names none (POSIX, "Everyone")
  std::string name;      // the group's name; empty when it cannot be named
                         // (an orphaned SID, a gid without a group entry)
  std::string sid_text;  // the SID as text ("S-1-5-32-544"); POSIX: the
                         // form other tools give a Unix group, "S-1-22-2-"
                         // and the gid in decimal
};

class GroupFacts {
 public:
  virtual ~GroupFacts() = default;

  // The user's groups, read afresh on every call, in the order the system
  // gives them; empty when they cannot be read.
  //
  // Windows: the groups of the process token (so groups within groups count,
  // and no directory is asked), each SID named by the local account lookup.
  // Left out: the logon session's SID (one per logon, never an administered
  // group) and the integrity label (no group at all). Kept: groups that only
  // deny (an administrator's filtered token still lists Administrators that
  // way, and membership, not the rights it gives, is what is asked).
  //
  // POSIX: the effective user's groups from the group database
  // (getgrouplist, the primary group first), or the process's own groups when
  // the user has no entry.
  virtual std::vector<GroupFact> UserGroups() = 0;
};

}  // namespace lw

#endif  // LW_PLATFORM_GROUP_FACTS_H_
