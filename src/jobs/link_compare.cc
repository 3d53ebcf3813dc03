#include "jobs/link_compare.h"

#include "jobs/job_keys.h"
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

std::string StoredBytes(RunText& text, const LinkProperties& wanted, LinkKind kind) {
  // The encoders take UTF-8 as UTF-8, so the run's text goes in as UTF-8.
  LinkProperties utf8 = wanted;
  for (std::string LinkProperties::*field :
       {&LinkProperties::target, &LinkProperties::arguments, &LinkProperties::working_directory,
        &LinkProperties::description, &LinkProperties::icon_path, &LinkProperties::app_user_model_id}) {
    utf8.*field = text.ToUtf8(wanted.*field);
  }
  return kind == LinkKind::kInternetShortcut ? lnk::EncodeInternetShortcut(utf8) : lnk::EncodeShellLink(utf8);
}

LinkProperties AsStored(RunText& text, const LinkProperties& wanted, LinkKind kind) {
  // Every record encodes, and every encoding reads back (our own encoder's
  // 8-bit fields are Windows-1252, the reader's default); should that ever
  // fail, comparing the record itself still gives an answer.
  const std::string bytes = StoredBytes(text, wanted, kind);
  const std::optional<LinkProperties> stored = kind == LinkKind::kInternetShortcut
                                                   ? lnk::ReadInternetShortcut(bytes)
                                                   : lnk::ReadShellLink(bytes);
  return stored.value_or(wanted);
}

std::optional<LinkProperties> ReadStored(RunText& text, std::string_view bytes, LinkKind kind) {
  if (kind == LinkKind::kInternetShortcut) return lnk::ReadInternetShortcut(bytes);
  return lnk::ReadShellLink(bytes, [&text](std::string_view legacy) { return text.SystemCodePageToUtf16(legacy); });
}

std::vector<std::string> DifferingProperties(const LinkProperties& wanted,
                                             const LinkProperties& existing) {
  std::vector<std::string> names;
  for (const LinkKeyDefinition& property : LinkKeys()) {
    if (property.differs(wanted, existing)) names.emplace_back(KeyName(property.key));
  }
  return names;
}

}  // namespace lw
