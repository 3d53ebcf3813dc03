#include "jobs/link_compare.h"

#include "lnk/shell_link_encoder.h"
#include "lnk/shell_link_read.h"
#include "platform/platform.h"
#include "platform/run_text.h"

namespace lw {

LinkProperties AsStored(const LinkProperties& wanted) {
  // The encoder takes UTF-8 as UTF-8, so the run's text goes in as UTF-8.
  RunText& text = *Sys().text;
  LinkProperties utf8 = wanted;
  for (std::string LinkProperties::*field :
       {&LinkProperties::target, &LinkProperties::arguments, &LinkProperties::working_directory,
        &LinkProperties::description, &LinkProperties::icon_path, &LinkProperties::app_user_model_id}) {
    utf8.*field = text.ToUtf8(wanted.*field);
  }
  // Every record encodes, and every encoding reads back; should that ever
  // fail, comparing the record itself still gives an answer.
  return lnk::ReadShellLink(lnk::EncodeShellLink(utf8)).value_or(wanted);
}

std::optional<LinkProperties> ReadExistingLink(std::string_view bytes) {
  RunText& text = *Sys().text;
  return lnk::ReadShellLink(bytes, [&text](std::string_view legacy) { return text.SystemCodePageToUtf16(legacy); });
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
