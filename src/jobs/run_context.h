#ifndef LW_JOBS_RUN_CONTEXT_H_
#define LW_JOBS_RUN_CONTEXT_H_

// What a run of the program asks of the operating system, handed down by
// reference from the main routine, which alone makes it (from the platform
// it is given). Nothing above src/platform reaches the system any other way:
// a routine is given the context or the parts it uses, and a test hands it
// fakes.

#include <memory>

#include "platform/platform.h"

namespace lw {

class FileSystem;
class Console;
class SafetyFacts;
class UserGroupList;

// The platform of the run's text form, every part of it as the run uses it
// (the profile for the job file's values, the file system for the link
// files, folders and the run log, the console, the link saver, the clock,
// COM, the run's text and its form, the environment and facts the token
// engine asks: TokenServices is this platform seen by the engine), and what
// the run keeps of those parts.
struct RunContext : Platform {
  // The user's groups, gathered when a membership condition is first tested
  // and kept for the run (jobs/conditions.h); shared by the contexts made
  // from this one.
  std::shared_ptr<UserGroupList> user_groups;
  // What the safety check asks of the system (jobs/link_safety.h), each
  // fact gathered when first needed and kept for the run; shared the same way.
  std::shared_ptr<SafetyFacts> safety_facts;
};

// The context of a run on `platform`, every part of which must be set. The
// parts stay `platform`'s: they must outlive the context.
RunContext RunContextOf(const Platform& platform);

// `run` with `files` in place of its file system (check mode's: the disk as
// the earlier sections will have left it, jobs/foreseen_file_system.h).
// `files` must outlive the context.
RunContext WithFiles(const RunContext& run, FileSystem& files);

// `run` with `console` in place of its console (a --json run's, which shows
// nothing: its standard output is the report). `console` must outlive the
// context.
RunContext WithConsole(const RunContext& run, Console& console);

}  // namespace lw

#endif  // LW_JOBS_RUN_CONTEXT_H_
