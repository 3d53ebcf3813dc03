#ifndef LW_JOBS_EXPORT_H_
#define LW_JOBS_EXPORT_H_

// Turning the shortcuts a machine already has into a job file that makes
// them again: what `lwbuild /E FOLDER` prints.

#include <string>
#include <vector>

namespace lw {

class FileSystem;
class RunText;

// The job file for the shortcuts under `folder`: every .lnk and .url file
// below it in `files`, in path order, read with our own readers; `folder`
// and the names found are in the run's text (`text`). `out_lines` gets the
// lines (without line ends; the first begins with a UTF-8 byte order mark
// when any text is not ASCII); the result is the number of files that could
// not be exported (each is a comment line saying why).
//
// The job: a comment naming the folder, [Config] with NumberOfShortcuts and
// DisableReplacements=1 (nothing in it is expanded again), then one section
// per file with every property it has, Action=Update, ForceDir=1 and
// ShortcutFile as the file's full path: run where the links are gone, it
// makes them again, folders and all. A link whose target is no file-system
// path (its ID list names a shell object, such as This PC or a device) is
// one that cannot be exported: no section is ever written without a
// TargetFile.
int ExportShortcuts(FileSystem& files, RunText& text, const std::string& folder,
                    std::vector<std::string>& out_lines);

}  // namespace lw

#endif  // LW_JOBS_EXPORT_H_
