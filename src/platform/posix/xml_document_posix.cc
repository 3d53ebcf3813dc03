// The XML reader of the native build: libxml2, the document read whole into
// its own tree and copied into ours.
//
// Nothing beyond the bytes is ever read: XML_PARSE_NONET, no DTD loading
// (no XML_PARSE_DTDLOAD) and no entity substitution (no XML_PARSE_NOENT);
// on top of that the parser is stopped at the first DOCTYPE, so that a
// document can declare no entity of its own. The predefined entities and
// character references are read as XML says; they need no declaration.

#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xmlerror.h>

#include <memory>
#include <string>

#include "platform/xml_document.h"

namespace lw {
namespace {

struct ParseState {
  bool doctype = false;
};

void RefuseDoctype(void* context, const xmlChar*, const xmlChar*, const xmlChar*) {
  auto* parser = static_cast<xmlParserCtxtPtr>(context);
  static_cast<ParseState*>(parser->_private)->doctype = true;
  xmlStopParser(parser);
}

// The parser's messages go nowhere: what went wrong is told in our words.
void Silent(void*, xmlErrorPtr) {}
// Some (the encoding conversion's) go to the generic channel, not the
// parser's own.
void SilentGeneric(void*, const char*, ...) {}

std::string Text(const xmlChar* text) {
  return text == nullptr ? std::string() : std::string(reinterpret_cast<const char*>(text));
}

std::string QualifiedName(const xmlChar* name, xmlNsPtr ns) {
  if (ns != nullptr && ns->prefix != nullptr) return Text(ns->prefix) + ":" + Text(name);
  return Text(name);
}

struct Copy {
  size_t elements = 0;
  std::string error;

  bool Element(const xmlNode* node, int depth, XmlElement& out) {
    if (depth > kMaxXmlDepth) {
      error = "elements nested deeper than " + std::to_string(kMaxXmlDepth);
      return false;
    }
    if (++elements > kMaxXmlElements) {
      error = "more than " + std::to_string(kMaxXmlElements) + " elements";
      return false;
    }
    out.name = QualifiedName(node->name, node->ns);
    for (const xmlAttr* attribute = node->properties; attribute != nullptr; attribute = attribute->next) {
      std::unique_ptr<xmlChar, void (*)(void*)> value(
          xmlNodeListGetString(node->doc, attribute->children, 1), xmlFree);
      out.attributes.emplace_back(QualifiedName(attribute->name, attribute->ns), Text(value.get()));
    }
    for (const xmlNode* child = node->children; child != nullptr; child = child->next) {
      if (child->type != XML_ELEMENT_NODE) continue;
      out.children.emplace_back();
      if (!Element(child, depth + 1, out.children.back())) return false;
    }
    return true;
  }
};

}  // namespace

XmlReading ReadXmlDocument(std::string_view bytes) {
  XmlReading reading;
  if (bytes.size() > kMaxXmlBytes) {
    reading.error = "it is larger than " + std::to_string(kMaxXmlBytes >> 20) + " MiB";
    return reading;
  }
  std::unique_ptr<xmlParserCtxt, void (*)(xmlParserCtxtPtr)> parser(xmlNewParserCtxt(), xmlFreeParserCtxt);
  if (!parser) {
    reading.error = "the XML parser could not be set up";
    return reading;
  }
  // The channels are the calling thread's own.
  xmlSetGenericErrorFunc(nullptr, &SilentGeneric);
  xmlSetStructuredErrorFunc(nullptr, &Silent);
  ParseState state;
  parser->_private = &state;
  parser->sax->internalSubset = &RefuseDoctype;
  parser->sax->externalSubset = &RefuseDoctype;
  parser->sax->serror = &Silent;
  parser->sax->error = nullptr;
  parser->sax->warning = nullptr;
  const int options = XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING;
  std::unique_ptr<xmlDoc, void (*)(xmlDocPtr)> doc(
      xmlCtxtReadMemory(parser.get(), bytes.data(), static_cast<int>(bytes.size()), nullptr, nullptr, options),
      xmlFreeDoc);
  if (state.doctype) {
    reading.error = "it has a DOCTYPE, which is never read";
    return reading;
  }
  const xmlError* error = xmlCtxtGetLastError(parser.get());
  if (!doc || !parser->wellFormed || (error != nullptr && error->level >= XML_ERR_ERROR)) {
    std::string message = error != nullptr && error->message != nullptr ? error->message : "not well-formed";
    while (!message.empty() && (message.back() == '\n' || message.back() == ' ')) message.pop_back();
    reading.error = error != nullptr && error->line > 0
                        ? "line " + std::to_string(error->line) + ": " + message
                        : message;
    return reading;
  }
  const xmlNode* root = xmlDocGetRootElement(doc.get());
  if (root == nullptr) {
    reading.error = "it has no element";
    return reading;
  }
  Copy copy;
  XmlElement element;
  if (!copy.Element(root, 1, element)) {
    reading.error = "it has " + copy.error;
    return reading;
  }
  reading.root = std::move(element);
  return reading;
}

}  // namespace lw
