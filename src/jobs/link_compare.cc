#include "jobs/link_compare.h"

#include "lnk/internet_shortcut.h"
#include "lnk/shell_link_encoder.h"
#include "lnk/shell_link_read.h"
#include "platform/run_text.h"

namespace lw {

LinkKind LinkKindOf(const std::string& link_path) {
  if (link_path.size() < 4) return LinkKind::kShellLink;
  std::string ext = link_path.substr(link_path.size() - 4);
  for (char& c : ext) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  }
  return ext == ".url" ? LinkKind::kInternetShortcut : LinkKind::kShellLink;
}

LinkProperties AsStored(RunText& text, const LinkProperties& wanted, LinkKind kind) {
  // The encoders take UTF-8 as UTF-8, so the run's text goes in as UTF-8.
  LinkProperties utf8 = wanted;
  for (std::string LinkProperties::*field :
       {&LinkProperties::target, &LinkProperties::arguments, &LinkProperties::working_directory,
        &LinkProperties::description, &LinkProperties::icon_path, &LinkProperties::app_user_model_id}) {
    utf8.*field = text.ToUtf8(wanted.*field);
  }
  // Every record encodes, and every encoding reads back (our own encoder's
  // 8-bit fields are Windows-1252, the reader's default); should that ever
  // fail, comparing the record itself still gives an answer.
  const std::optional<LinkProperties> stored = kind == LinkKind::kInternetShortcut
                                                   ? lnk::ReadInternetShortcut(lnk::EncodeInternetShortcut(utf8))
                                                   : lnk::ReadShellLink(lnk::EncodeShellLink(utf8));
  return stored.value_or(wanted);
}

std::optional<LinkProperties> ReadStored(RunText& text, std::string_view bytes, LinkKind kind) {
  if (kind == LinkKind::kInternetShortcut) return lnk::ReadInternetShortcut(bytes);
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
  note(wanted.run_as_admin != existing.run_as_admin, "RunAsAdmin");
  note(wanted.app_user_model_id != existing.app_user_model_id, "AppUserModelID");
  note(wanted.prevent_pinning != existing.prevent_pinning, "PreventPinning");
  return names;
}

}  // namespace lw
