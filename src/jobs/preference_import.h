#ifndef LW_JOBS_PREFERENCE_IMPORT_H_
#define LW_JOBS_PREFERENCE_IMPORT_H_

// Turning the shortcut items of a group policy's preferences (the
// Shortcuts.xml files of a policy's User and Machine\Preferences\Shortcuts
// folders) into a job file that makes the same shortcuts for the same
// people: what `lwbuild /I FILE` prints.
//
// Each item is one section, in the file's order, its targeting said with the
// job's own conditions. Whatever the job cannot say is kept as a comment that
// begins "; !" and is counted, and an item whose targeting cannot be said
// fully is written never to apply (OnlyIf=0=1): the job never makes a
// shortcut for more people or machines than the policy did.

#include <string>
#include <vector>

#include "platform/xml_document.h"

namespace lw {

class FileSystem;
class RunText;

// One Shortcuts.xml, read.
struct PreferenceFile {
  std::string name;     // as the job's comments name it (UTF-8)
  XmlReading reading;   // the document, or why it could not be read
};

struct ImportedJob {
  std::vector<std::string> lines;  // the job file, without line ends
  int sections = 0;                // shortcut sections written
  // The things left as a "; !" comment: items not imported, values or
  // targeting the job cannot say, variables without a counterpart, files
  // that could not be read.
  int left_out = 0;
};

// The job for the items of `files`, in that order; `source` is what the
// first comment names as imported.
ImportedJob ImportPreferenceItems(const std::string& source, const std::vector<PreferenceFile>& files);

// The job for `source` (the run's text): a Shortcuts.xml, or a folder (a
// policy's backup) in which every file named Shortcuts.xml, letter case
// aside, is read, in path order. `out_lines` gets the lines (the first
// begins with a UTF-8 byte order mark when any is not ASCII); the result is
// ImportedJob::left_out.
int ImportPreferenceShortcuts(FileSystem& files, RunText& text, const std::string& source,
                              std::vector<std::string>& out_lines);

}  // namespace lw

#endif  // LW_JOBS_PREFERENCE_IMPORT_H_
