#ifndef LW_JOBS_LINK_COMPARE_H_
#define LW_JOBS_LINK_COMPARE_H_

// Whether a link on disk is the one a section would write.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "lnk/link_properties.h"

namespace lw {

class RunText;

// The two kinds of file a section writes.
enum class LinkKind {
  kShellLink,         // .lnk (and any other name)
  kInternetShortcut,  // a link path ending in ".url", any letter case
};

// The kind of file `link_path` names.
LinkKind LinkKindOf(const std::string& link_path);

// The properties as they read back once written: our own encoder's bytes
// read by our own reader, so that both sides of a comparison went through the
// same normalisation (quotes and "/" in the target, the show command's
// values, text encodings) on either build. `wanted` is in the run's text
// (`text`, platform/run_text.h): UTF-8 in a Unicode run, the system's code
// page in an ANSI run on Windows.
LinkProperties AsStored(RunText& text, const LinkProperties& wanted, LinkKind kind);

// The bytes our own encoder writes for `wanted` as a file of `kind` (the
// run's text, `text`, taken as AsStored takes it): what check mode foresees
// at a link's path once an earlier section of the job has written it.
std::string StoredBytes(RunText& text, const LinkProperties& wanted, LinkKind kind);

// What our own reader makes of the file `bytes` as a file of `kind`, text as
// UTF-8; a link's 8-bit fields are read in the system's code page (that of
// the shell that wrote it; `text` converts it). nullopt when it is not one
// that can be read.
std::optional<LinkProperties> ReadStored(RunText& text, std::string_view bytes, LinkKind kind);

// The job-file names of the properties in which `existing` differs from
// `wanted` (both as stored), in the order the job file lists them: TargetFile,
// Arguments, WorkingDirectory, Description, IconFile, IconIndex, ShowWindow,
// HotKey, RunAsAdmin, AppUserModelID, PreventPinning. Empty when they are
// equal.
std::vector<std::string> DifferingProperties(const LinkProperties& wanted,
                                             const LinkProperties& existing);

}  // namespace lw

#endif  // LW_JOBS_LINK_COMPARE_H_
