// Fuzzes the INI reader behind the profile lookups: random file bytes and a
// random section and key name. Besides not crashing, every answer must look
// like a profile value, repeat itself, be the same through the section
// reader, and a key put in front of the random bytes must be found whatever
// follows it.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "ini/file_text.h"
#include "ini/ini_file.h"
#include "ini/ini_limits.h"
#include "ini/ini_section.h"

namespace {

void Check(bool ok, const char* what) {
  if (!ok) {
    std::fprintf(stderr, "ini_profile_fuzz: %s\n", what);
    std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider in(data, size);
  const std::string section = in.ConsumeRandomLengthString(64);
  const std::string key = in.ConsumeRandomLengthString(64);
  const std::string raw = in.ConsumeRemainingBytesAsString();

  const lw::IniFile file(raw);
  const std::string value = file.Lookup(section, key);
  Check(value.size() <= lw::ini::kMaxValue, "value longer than a lookup returns");
  Check(value.find_first_of(std::string_view("\r\n\0", 3)) == std::string::npos,
        "value holds a line end or a zero byte");
  Check(file.Lookup(section, key) == value, "the same lookup answered twice differently");
  // The section reader (one section asked for many keys) answers the same.
  const lw::IniSection reader(file, section);
  Check(reader.Lookup(key) == value, "the section reader differs from the lookup");
  Check(reader.KeyNames() == file.KeyNames(section), "the section reader lists other keys");

  // A file written in bytes (no byte order mark) whose first section is ours:
  // its first key is found with its value, and the random rest cannot hide it.
  const bool has_mark = raw.rfind("\xff\xfe", 0) == 0 || raw.rfind("\xfe\xff", 0) == 0 ||
                        raw.rfind("\xef\xbb\xbf", 0) == 0;
  // Random bytes with many zeros can make the whole read as UTF-16 without
  // its mark, as an editor saves it; then the probe is no text of it.
  const std::string probed = "[LwFuzz]\r\nProbe = \"kept value\"\r\n" + raw;
  if (!has_mark && lw::Utf16WithoutMark(probed) == lw::FileText::kAnsi) {
    const lw::IniFile known(probed);
    Check(known.Lookup("lwfuzz", "PROBE") == "kept value", "known key lost");
    Check(known.Lookup(" LwFuzz ", "Probe") == "kept value", "blanks around names not dropped");
  }
  return 0;
}
