// Fuzzes the XML reader and the import of policy shortcuts above it: any
// bytes are read by the system's parser into an element tree within its
// bounds (depth, element count) or refused with a reason, and the job the
// import makes of a tree holds one line per line: no value or name of the
// document starts a section or a key of its own. The parser is set up to
// read nothing outside the bytes (no DTD, no external entity, no network);
// the seeds hold such documents.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "jobs/preference_import.h"
#include "platform/xml_document.h"

namespace {

void Check(bool ok, const char* what) {
  if (!ok) {
    std::fprintf(stderr, "xml_document_fuzz: %s\n", what);
    std::abort();
  }
}

size_t CheckTree(const lw::XmlElement& e, int depth) {
  Check(depth <= lw::kMaxXmlDepth, "a tree deeper than the bound");
  Check(!e.name.empty(), "an element without a name");
  size_t count = 1;
  for (const lw::XmlElement& child : e.children) count += CheckTree(child, depth + 1);
  return count;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const lw::XmlReading reading = lw::ReadXmlDocument(bytes);
  Check(reading.root.has_value() == reading.error.empty(), "a tree and an error, or neither");
  if (!reading.root) return 0;
  Check(CheckTree(*reading.root, 1) <= lw::kMaxXmlElements, "more elements than the bound");

  const lw::ImportedJob job = lw::ImportPreferenceItems("fuzz.xml", {{"fuzz.xml", reading}});
  int sections = 0;
  bool config = false;
  for (const std::string& line : job.lines) {
    Check(line.find_first_of(std::string("\r\n\0", 3)) == std::string::npos, "a line break inside a line");
    if (line.empty() || line[0] == ';') continue;
    if (line[0] == '[') {
      if (line == "[Config]") {
        Check(!config, "a second [Config]");
        config = true;
      } else {
        Check(line == "[Shortcut" + std::to_string(++sections) + "]", "a section out of its number");
      }
      continue;
    }
    const size_t equals = line.find('=');
    Check(equals != std::string::npos && equals > 0, "a line that is neither key, section nor comment");
    const std::string key = line.substr(0, equals);
    for (char c : key) Check((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_', "a key the job does not write");
  }
  Check(config && sections == job.sections, "the section count");
  return 0;
}
