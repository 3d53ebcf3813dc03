#ifndef LW_DRIVER_EXIT_CODES_H_
#define LW_DRIVER_EXIT_CODES_H_

namespace lw {

// The process's exit codes. A failure is never reported as success.
enum ExitCode : int {
  kExitDone = 0,            // everything asked was done
  kExitEscapedError = 1,    // an error escaped to the main routine (crash report)
  kExitBadCommandLine = 2,  // not exactly one parameter
  kExitJobNotFound = 3,     // the one parameter names nothing that exists
  kExitBadSettings = 4,     // NumberOfShortcuts refused (-2 or less)
  kExitSectionFailed = 5,   // a section could not be read or its shortcut not written
  kExitAuditFindings = 6,   // the audit (/A) found something about a link
};

}  // namespace lw

#endif  // LW_DRIVER_EXIT_CODES_H_
