#include "platform/xml_document.h"

#include <gtest/gtest.h>

#include <string>

// The same tests run on both builds: natively against libxml2, on Windows
// against XmlLite under Wine. The documents are small hand-made ones in the
// shape the policy's Shortcuts.xml files have (as the published description
// of that format gives them).

namespace lw {
namespace {

constexpr char kDocument[] =
    "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n"
    "<Shortcuts clsid=\"{872ECB34-B2EC-401b-A585-D32574AA90EE}\">\r\n"
    "  <Shortcut name=\"Caf\xC3\xA9 &amp; &lt;Co&gt;\" uid=\"{1}\"><Properties action=\"U\" "
    "targetPath=\"C:\\A&#38;B\\x.exe\"/></Shortcut>\r\n"
    "  <!-- a comment --><Shortcut name=\"2\"/>\r\n"
    "</Shortcuts>\r\n";

std::string Utf16Le(const std::string& ascii_or_utf8) {
  // Enough for the document above: ASCII and one two-byte UTF-8 sequence.
  std::string out = "\xFF\xFE";
  for (size_t i = 0; i < ascii_or_utf8.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(ascii_or_utf8[i]);
    unsigned code = c;
    if (c >= 0xC0) {
      code = ((c & 0x1Fu) << 6) | (static_cast<unsigned char>(ascii_or_utf8[++i]) & 0x3Fu);
    }
    out += static_cast<char>(code & 0xFF);
    out += static_cast<char>(code >> 8);
  }
  return out;
}

std::string Replace(std::string text, const std::string& from, const std::string& to) {
  for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
  return text;
}

TEST(XmlDocumentTest, EveryEncodingAndLineEndGivesTheSameTree) {
  const std::string utf8 = kDocument;
  const struct {
    const char* name;
    std::string bytes;
  } kCases[] = {
      {"UTF-8 with CR LF", utf8},
      {"UTF-8 with a byte order mark", "\xEF\xBB\xBF" + utf8},
      {"UTF-8 with LF", Replace(utf8, "\r\n", "\n")},
      // A UTF-16 file still says utf-8 in its declaration when an editor
      // converted it; the byte order mark wins.
      {"UTF-16 LE with its byte order mark", Utf16Le(Replace(utf8, "encoding=\"utf-8\"", "encoding=\"utf-16\""))},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    const XmlReading reading = ReadXmlDocument(c.bytes);
    ASSERT_TRUE(reading.root) << reading.error;
    const XmlElement& root = *reading.root;
    EXPECT_EQ(root.name, "Shortcuts");
    EXPECT_EQ(root.Attribute("clsid"), "{872ECB34-B2EC-401b-A585-D32574AA90EE}");
    ASSERT_EQ(root.children.size(), 2u);  // text and comments are no elements
    const XmlElement& first = root.children[0];
    EXPECT_EQ(first.Attribute("name"), "Caf\xC3\xA9 & <Co>");
    EXPECT_EQ(first.attributes.size(), 2u);
    EXPECT_EQ(first.attributes[0].first, "name");  // document order
    ASSERT_EQ(first.children.size(), 1u);
    EXPECT_EQ(first.children[0].Attribute("targetPath"), "C:\\A&B\\x.exe");
    EXPECT_EQ(first.children[0].Attribute("missing"), std::nullopt);
    EXPECT_EQ(root.children[1].Attribute("name"), "2");
  }
}

TEST(XmlDocumentTest, HostileOrBrokenDocumentsAreRefusedWithAReason) {
  std::string nested;
  for (int i = 0; i < kMaxXmlDepth + 1; ++i) nested += "<a>";
  for (int i = 0; i < kMaxXmlDepth + 1; ++i) nested += "</a>";
  std::string within;
  for (int i = 0; i < kMaxXmlDepth; ++i) within += "<a>";
  for (int i = 0; i < kMaxXmlDepth; ++i) within += "</a>";
  const struct {
    const char* name;
    std::string bytes;
    const char* reason;  // a part of the error; null: read
  } kCases[] = {
      // An entity of the document's own, expanded a billion times over, or
      // one that names a file: the DOCTYPE is refused before either is read.
      {"internal entities",
       "<!DOCTYPE a [<!ENTITY x \"xxxxxxxx\"><!ENTITY y \"&x;&x;&x;&x;&x;&x;&x;&x;\">]><a v=\"&y;\"/>",
       "DOCTYPE"},
      {"an external entity", "<!DOCTYPE a [<!ENTITY e SYSTEM \"file:///etc/hostname\">]><a>&e;</a>", "DOCTYPE"},
      {"an external DTD", "<!DOCTYPE a SYSTEM \"http://example.invalid/a.dtd\"><a/>", "DOCTYPE"},
      {"an undeclared entity", "<a v=\"&nope;\"/>", ""},
      {"not well-formed", "<a><b></a>", ""},
      // Ending right after the declaration, without the line end, makes
      // Wine 8's XmlLite abort (an assertion in its reader), where Windows'
      // reports an error: the line end keeps the case to what both can show.
      {"no element at all", "<?xml version=\"1.0\"?>\r\n", ""},
      {"nested past the bound", nested, ""},
      {"nested to the bound", within, nullptr},
      {"too large", "<a v=\"" + std::string(kMaxXmlBytes, 'x') + "\"/>", "MiB"},
      {"a large attribute", "<a v=\"" + std::string(1 << 20, 'x') + "\"/>", nullptr},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    const XmlReading reading = ReadXmlDocument(c.bytes);
    if (c.reason == nullptr) {
      EXPECT_TRUE(reading.root) << reading.error;
      continue;
    }
    EXPECT_FALSE(reading.root);
    EXPECT_FALSE(reading.error.empty());
    EXPECT_NE(reading.error.find(c.reason), std::string::npos) << reading.error;
  }
}

}  // namespace
}  // namespace lw
