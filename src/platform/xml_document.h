#ifndef LW_PLATFORM_XML_DOCUMENT_H_
#define LW_PLATFORM_XML_DOCUMENT_H_

// An XML document read into a small element tree: names, attributes and
// children, nothing else (no text, comments or processing instructions).
// The reading is the system's XML parser, never our own: libxml2 natively,
// XmlLite (xmllite.dll) on Windows. Both are set up so that nothing outside
// the bytes is ever read: no network, no external entity, no DTD; a document
// with a DOCTYPE at all is refused, so that no entity of its own can be
// declared, let alone expanded. The code above works on the tree alone.
//
// Bytes in UTF-8 (with or without a byte order mark) or UTF-16 LE with its
// byte order mark, as the parser detects them; CR LF line ends as any.
// Names and values come out as UTF-8, line ends in values normalised as the
// XML rules say (so a value may still hold a line break, from "&#10;").

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace lw {

struct XmlElement {
  std::string name;  // the qualified name, as written
  std::vector<std::pair<std::string, std::string>> attributes;  // in document order
  std::vector<XmlElement> children;

  // The value of attribute `name` (exact, letter case counts, as in XML);
  // nullopt when the element has none.
  std::optional<std::string> Attribute(std::string_view attribute) const {
    for (const auto& [key, value] : attributes) {
      if (key == attribute) return value;
    }
    return std::nullopt;
  }
};

// Bounds of a document the reader builds a tree of; past them it refuses
// the document, so that a hostile file costs little.
constexpr int kMaxXmlDepth = 64;
constexpr size_t kMaxXmlElements = 100000;
constexpr size_t kMaxXmlBytes = 16u << 20;

struct XmlReading {
  std::optional<XmlElement> root;  // the document element; nullopt when refused
  std::string error;               // why it was refused ("line 3: ..."), when it was
};

// Reads `bytes` as an XML document.
XmlReading ReadXmlDocument(std::string_view bytes);

}  // namespace lw

#endif  // LW_PLATFORM_XML_DOCUMENT_H_
