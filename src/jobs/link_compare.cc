#include "jobs/link_compare.h"

#include "lnk/shell_link_encoder.h"
#include "lnk/shell_link_read.h"

namespace lw {

LinkProperties AsStored(const LinkProperties& wanted) {
  // Every record encodes, and every encoding reads back; should that ever
  // fail, comparing the record itself still gives an answer.
  return lnk::ReadShellLink(lnk::EncodeShellLink(wanted)).value_or(wanted);
}

std::vector<std::string> DifferingProperties(const LinkProperties& wanted,
                                             const LinkProperties& existing) {
  std::vector<std::string> names;
  auto note = [&names](bool differs, const char* name) {
    if (differs) names.push_back(name);
  };
  note(wanted.target != existing.target, "TargetFile");
  note(wanted.arguments != existing.arguments, "Arguments");
  note(wanted.working_directory != existing.working_directory, "WorkingDirectory");
  note(wanted.description != existing.description, "Description");
  note(wanted.icon_path != existing.icon_path, "IconFile");
  note(wanted.icon_index != existing.icon_index, "IconIndex");
  note(wanted.show_command != existing.show_command, "ShowWindow");
  note(wanted.hotkey != existing.hotkey, "HotKey");
  return names;
}

}  // namespace lw
