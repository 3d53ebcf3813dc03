#ifndef LW_PLATFORM_PROCESS_H_
#define LW_PLATFORM_PROCESS_H_

#include <cstdint>
#include <string>
#include <vector>

namespace lw {

// The process's parameters, the program's own name left out, none of them
// empty. On Windows they come from the process command line (GetCommandLineA)
// split by SplitCommandLine, and `argc`/`argv` are not looked at, so that the
// quoting rules are ours and not the C runtime's. On POSIX they are argv[1..]
// as the shell passed them, empty ones dropped (Windows never passes an empty
// parameter either).
std::vector<std::string> ProcessArguments(int argc, char** argv);

// Splits a whole command line into its words, the program's name first:
// words are separated by blanks (any character whose code is 1 to 32); a
// stretch between double quotes stays together, blanks included, and the
// quotes themselves are dropped; while blanks are skipped before a word, a
// pair of double quotes with nothing between them is skipped like a blank.
// The list ends at the first word that comes out empty (a lone quote at the
// end), so no word is ever empty. Pure; used by the Windows build.
std::vector<std::string> SplitCommandLine(const std::string& line);

// The file name part of the name the program was started as (argv[0] after
// its last "/"); empty when there is none. Only the POSIX names use it.
std::string InvokedName(int argc, char** argv);

// How the program names itself in its messages.
struct ProgramNames {
  std::string command;  // the help screen's examples: "Use LWBUILD /D to dump ..."
  std::string program;  // the hint after a missing job file: "Use LWBUILD.EXE /? for help"
  std::string module;   // the crash report: "Exception ... in module LWBUILD.EXE at ..."
};

// The Windows names: "LWBUILD", "LWBUILD.EXE" and the file name of
// `program_path`, the program's own file (the names these messages always had).
ProgramNames WindowsProgramNames(const std::string& program_path);

// The POSIX names: all three are the name the program was started as,
// `invoked` (see InvokedName), so that the command a message tells the user
// to type works in the same shell; when that is empty, the file name of
// `program_path`; when that is empty too, "lwbuild".
ProgramNames PosixProgramNames(const std::string& invoked, const std::string& program_path);

// This build's names (one of the two rules above). Pure.
ProgramNames MessageProgramNames(const std::string& invoked, const std::string& program_path);

// The conventions of the command line beyond those both builds share.
enum class CommandLineConventions {
  // Windows: the command line as it always was.
  kWindows,
  // POSIX, on top: a parameter that starts with "-" and is no option of the
  // program is refused by name (unless an entry of that name exists); "--"
  // ends the options, so that the one parameter after it is a job file
  // whatever it looks like; --help (-h, /h) is a short list of the options.
  kPosix,
};

// This build's conventions: kPosix on the native build, kWindows on Windows.
CommandLineConventions ThisBuildCommandLine();

// The address at which the program's own image is loaded, so that a code
// address can be told as an offset within the program (the crash report).
// 0 when it cannot be found.
uintptr_t ProgramImageBase();

}  // namespace lw

#endif  // LW_PLATFORM_PROCESS_H_
