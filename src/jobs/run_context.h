#ifndef LW_JOBS_RUN_CONTEXT_H_
#define LW_JOBS_RUN_CONTEXT_H_

// What a run of the program asks of the operating system, handed down by
// reference from the main routine, which alone makes it (from the platform
// it is given). Nothing above src/platform reaches the system any other way:
// a routine is given the parts it uses, and a test hands it fakes.

#include <memory>

#include "platform/run_text.h"
#include "tokens/providers.h"

namespace lw {

class Clock;
class Com;
class Console;
class FileSystem;
class LinkSaver;
class Profile;
class UserGroupList;
struct Platform;

struct RunContext {
  Profile& profile;   // the job file's values
  FileSystem& files;  // files and folders: link files, folders, the run log
  Console& console;   // standard output
  LinkSaver& links;   // the link files themselves
  Clock& clock;       // the log's time stamps and its waits
  Com& com;           // the COM apartment the links are written in
  // The form of every text the parts above take and answer, decided once
  // before anything of the job is read (platform/run_text.h), and the
  // conversions of text in that form.
  TextForm text_form;
  RunText& text;
  TokenServices tokens;  // what the run's token engine asks of the system
  // The user's groups, gathered when a membership condition is first tested
  // and kept for the run (jobs/conditions.h); shared by the contexts made
  // from this one.
  std::shared_ptr<UserGroupList> groups;
};

// The context of a run on `platform`, every part of which must be set. The
// parts stay `platform`'s: it must outlive the context.
RunContext RunContextOf(Platform& platform);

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
