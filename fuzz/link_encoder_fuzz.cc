// Fuzzes the shell link encoder: a random link record is encoded, the bytes
// are parsed back by the strict reader, and every field the record sets is
// compared with what the file carries. The program's own reader then reads
// the same bytes back: every property in its canonical form, and that form
// a fixed point (it encodes to a link that reads back the same).
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

#include "common/text_codec.h"
#include "lnk/link_properties.h"
#include "lnk/shell_link_encoder.h"
#include "lnk/shell_link_read.h"
#include "lnk/shell_object.h"
#include "support/shell_link_reader.h"

namespace {

void Check(bool ok, const char* what, const std::string& detail = "") {
  if (!ok) {
    std::fprintf(stderr, "link_encoder_fuzz: %s %s\n", what, detail.c_str());
    std::abort();
  }
}

// The text of an optional string field; a field the record leaves empty must
// be absent from the file.
void CheckText(const std::optional<std::u16string>& stored, const std::string& record,
               const char* what) {
  std::u16string expect = lw::DecodeRecordText(record);
  if (expect.size() > 0xFFFF) {
    size_t n = 0xFFFF;
    if (expect[n - 1] >= 0xD800 && expect[n - 1] <= 0xDBFF) --n;
    expect.resize(n);
  }
  if (expect.empty()) {
    Check(!stored.has_value(), what, "present though empty");
  } else {
    Check(stored.has_value() && *stored == expect, what, "differs");
  }
}

// "C:\dir\file" with plain parts: no quotes, dots, variables or doubled separators.
bool IsPlainDrivePath(const std::string& t) {
  if (t.size() < 4 || t.size() > 200 || t[1] != ':' || t[2] != '\\') return false;
  if (!((t[0] >= 'A' && t[0] <= 'Z') || (t[0] >= 'a' && t[0] <= 'z'))) return false;
  char prev = '\\';
  for (size_t i = 3; i < t.size(); ++i) {
    char c = t[i];
    bool part = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
    if (!part && !(c == '\\' && prev != '\\')) return false;
    prev = c;
  }
  return prev != '\\';
}

// What the reader gives for a record's text: UTF-8, at most 65535 units (a
// pair never cut), up to its first NUL.
std::string ReadBackText(const std::string& record) {
  std::u16string text = lw::DecodeRecordText(record);
  if (text.size() > 0xFFFF) {
    size_t n = 0xFFFF;
    if (text[n - 1] >= 0xD800 && text[n - 1] <= 0xDBFF) --n;
    text.resize(n);
  }
  text.resize(std::min(text.size(), text.find(u'\0')));
  return lw::Utf16ToUtf8(text);
}

bool SameIgnoringAsciiCase(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'a' && x <= 'z') x = static_cast<char>(x - 32);
    if (y >= 'a' && y <= 'z') y = static_cast<char>(y - 32);
    if (x != y) return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider in(data, size);
  lw::LinkProperties props;
  props.show_command = in.ConsumeIntegral<int32_t>();
  props.hotkey = in.ConsumeIntegral<uint16_t>();
  props.icon_index = in.ConsumeIntegral<int32_t>();
  props.run_as_admin = in.ConsumeBool();
  props.prevent_pinning = in.ConsumeBool();
  props.app_user_model_id = in.ConsumeRandomLengthString(512);
  props.description = in.ConsumeRandomLengthString(2048);
  props.working_directory = in.ConsumeRandomLengthString(2048);
  props.arguments = in.ConsumeRandomLengthString(2048);
  props.icon_path = in.ConsumeRandomLengthString(2048);
  props.target = in.ConsumeRemainingBytesAsString();

  const std::string bytes = lw::lnk::EncodeShellLink(props);
  std::string error;
  const std::optional<lw::lnk::ParsedShellLink> link = lw::lnk::ParseShellLink(bytes, &error);
  Check(link.has_value(), "encoded link does not parse:", error);

  Check(link->show_command == static_cast<uint32_t>(lw::lnk::FileShowCommand(props.show_command)),
        "show command");
  Check(link->show_command == 1 || link->show_command == 3 || link->show_command == 7,
        "show command outside the format's values");
  Check(link->hotkey == props.hotkey, "hot key");
  Check(link->icon_index == props.icon_index, "icon index");
  CheckText(link->name, props.description, "description");
  CheckText(link->working_dir, props.working_directory, "working folder");
  CheckText(link->arguments, props.arguments, "arguments");
  CheckText(link->icon_location, props.icon_path, "icon location");
  Check(((link->link_flags & 0x2000) != 0) == props.run_as_admin, "RunAsUser flag");

  if (props.target.empty()) {
    Check(link->link_info_offset == 0 && link->id_list_offset == 0 && !link->relative_path,
          "an empty target wrote a target");
  }
  if (IsPlainDrivePath(props.target)) {
    Check(link->link_info_offset != 0, "drive target without LinkInfo");
    Check(SameIgnoringAsciiCase(link->local_base_path + link->common_path_suffix, props.target),
          "drive target path", link->local_base_path + link->common_path_suffix);
    Check(SameIgnoringAsciiCase(lw::Utf16ToCp1252(link->id_list_path), props.target),
          "ID list path", lw::Utf16ToCp1252(link->id_list_path));
  }

  // A shell object: its one root item and nothing that names a path.
  const lw::lnk::ShellObjectName shell = lw::lnk::ParseShellObjectName(props.target);
  if (shell.kind == lw::lnk::ShellObjectName::kClassId) {
    Check(link->link_info_offset == 0 && !link->relative_path && !link->env_target_unicode,
          "a shell object wrote a path");
    Check(link->items.size() == 1 && link->items[0].size == 0x14 && link->items[0].type == 0x1F &&
              link->items[0].data.substr(2) == std::string(shell.clsid.begin(), shell.clsid.end()),
          "a shell object's root item");
  }

  const std::optional<lw::LinkProperties> read = lw::lnk::ReadShellLink(bytes);
  Check(read.has_value(), "the reader refuses an encoded link");
  Check(read->arguments == ReadBackText(props.arguments), "read arguments");
  Check(read->working_directory == ReadBackText(props.working_directory), "read working folder");
  Check(read->description == ReadBackText(props.description), "read description");
  Check(read->icon_path == ReadBackText(props.icon_path), "read icon", read->icon_path);
  Check(read->icon_index == props.icon_index, "read icon index");
  Check(read->hotkey == props.hotkey, "read hot key");
  Check(read->show_command == lw::lnk::FileShowCommand(props.show_command), "read show command");
  Check(read->run_as_admin == props.run_as_admin, "read run as administrator");
  Check(read->prevent_pinning == props.prevent_pinning, "read prevent pinning");
  Check(read->app_user_model_id == ReadBackText(props.app_user_model_id), "read identifier");
  if (IsPlainDrivePath(props.target)) {
    Check(SameIgnoringAsciiCase(read->target, props.target), "read drive target", read->target);
  }
  if (shell.kind == lw::lnk::ShellObjectName::kClassId) {
    Check(read->target == lw::lnk::ShellObjectTarget(shell.clsid), "read shell object", read->target);
  }
  const std::optional<lw::LinkProperties> again = lw::lnk::ReadShellLink(lw::lnk::EncodeShellLink(*read));
  Check(again.has_value() && *again == *read, "the canonical form is not a fixed point",
        read->target + " -> " + (again ? again->target : std::string("(none)")));
  return 0;
}
