#ifndef LW_JOBS_LINK_COMPARE_H_
#define LW_JOBS_LINK_COMPARE_H_

// Whether a link on disk is the one a section would write.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "lnk/link_properties.h"

namespace lw {

// The properties as they read back once written: our own encoder's bytes
// read by our own reader, so that both sides of a comparison went through the
// same normalisation (quotes and "/" in the target, the show command's
// values, text encodings) on either build. The run's text is taken as the
// run has it (platform/run_text.h): UTF-8 in a Unicode run, the system's code
// page in an ANSI run on Windows.
LinkProperties AsStored(const LinkProperties& wanted);

// The properties of the link file `bytes` by our own reader, its 8-bit
// fields read in the system's code page (that of the shell that wrote it);
// nullopt when it is no readable link.
std::optional<LinkProperties> ReadExistingLink(std::string_view bytes);

// The job-file names of the properties in which `existing` differs from
// `wanted` (both as stored), in the order the job file lists them: TargetFile,
// Arguments, WorkingDirectory, Description, IconFile, IconIndex, ShowWindow,
// HotKey. Empty when they are equal.
std::vector<std::string> DifferingProperties(const LinkProperties& wanted,
                                             const LinkProperties& existing);

}  // namespace lw

#endif  // LW_JOBS_LINK_COMPARE_H_
