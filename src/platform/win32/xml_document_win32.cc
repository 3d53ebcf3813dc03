// The XML reader of the Windows build: the system's XmlLite (xmllite.dll),
// opened from the system folder when a document is first read.
//
// DtdProcessing_Prohibit makes a DOCTYPE an error, so no entity of the
// document's own is declared and nothing outside the bytes is read (no
// resolver is set either); the predefined entities and character references
// are read as XML says.

#include <windows.h>
#include <objidl.h>
#include <shlwapi.h>
#include <xmllite.h>

#include <string>
#include <vector>

#include "platform/win32/com_ref.h"
#include "platform/xml_document.h"

namespace lw {
namespace {

using CreateReader = HRESULT(WINAPI*)(REFIID, void**, IMalloc*);

// The lambda runs once, on the first call, and its result is kept for the life of the process, a
// null one included, so a failed load is not tried again. The module is never freed, because the
// function pointer has to stay valid.
CreateReader ReaderFactory() {
  static const CreateReader factory = [] {
    HMODULE module = LoadLibraryExW(L"xmllite.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
    if (module == nullptr) return CreateReader{};
    return reinterpret_cast<CreateReader>(
        reinterpret_cast<void*>(GetProcAddress(module, "CreateXmlReader")));
  }();
  return factory;
}

// Converts in two passes: the first call, with no output buffer, returns the size in bytes, the
// second fills the string. One UTF-16 unit "é" gives size 2. A zero length returns early because
// WideCharToMultiByte treats it as an error; a failed conversion gives an empty string.
std::string Utf8(const wchar_t* text, UINT length) {
  if (text == nullptr || length == 0) return {};
  const int size = WideCharToMultiByte(CP_UTF8, 0, text, static_cast<int>(length), nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<size_t>(size > 0 ? size : 0), '\0');
  if (size > 0) {
    WideCharToMultiByte(CP_UTF8, 0, text, static_cast<int>(length), out.data(), size, nullptr, nullptr);
  }
  return out;
}

std::string Hex(HRESULT hr) {
  char buffer[16];
  wsprintfA(buffer, "0x%08lX", static_cast<unsigned long>(hr));
  return buffer;
}

// The element the reader stands on, its attributes read; false when the
// reader cannot give them.
bool ReadElement(IXmlReader& reader, XmlElement& out) {
  const wchar_t* text = nullptr;
  UINT length = 0;
  if (FAILED(reader.GetQualifiedName(&text, &length))) return false;
  // The reader owns the buffer behind `text`, which lasts only until it moves on, so each text is
  // copied into a string before the next move.
  out.name = Utf8(text, length);
  HRESULT hr = reader.MoveToFirstAttribute();
  // S_FALSE, meaning no further attribute, ends the loop but is a success code; the FAILED test
  // after it picks out real errors.
  while (hr == S_OK) {
    std::string name;
    if (FAILED(reader.GetQualifiedName(&text, &length))) return false;
    name = Utf8(text, length);
    if (FAILED(reader.GetValue(&text, &length))) return false;
    out.attributes.emplace_back(std::move(name), Utf8(text, length));
    hr = reader.MoveToNextAttribute();
  }
  if (FAILED(hr)) return false;
  return SUCCEEDED(reader.MoveToElement());
}

}  // namespace

// Each refusal returns with `error` set and `root` still empty. The tree grows in a local and
// moves into the result only at the end, so a half-read document never gets out. The size check
// comes first and also keeps the later cast to UINT lossless.
XmlReading ReadXmlDocument(std::string_view bytes) {
  XmlReading reading;
  if (bytes.size() > kMaxXmlBytes) {
    reading.error = "it is larger than " + std::to_string(kMaxXmlBytes >> 20) + " MiB";
    return reading;
  }
  const CreateReader create = ReaderFactory();
  if (create == nullptr) {
    reading.error = "the system's XML reader (xmllite.dll) cannot be loaded";
    return reading;
  }
  ComRef<IXmlReader> reader;
  if (FAILED(create(__uuidof(IXmlReader), reader.Put(), nullptr))) {
    reading.error = "the system's XML reader cannot be created";
    return reading;
  }
  IStream* raw_stream =
      SHCreateMemStream(reinterpret_cast<const BYTE*>(bytes.data()), static_cast<UINT>(bytes.size()));
  if (raw_stream == nullptr) {
    reading.error = "the document cannot be handed to the XML reader";
    return reading;
  }
  // The raw pointer already carries one reference; it is stored as it is, with no AddRef, so the
  // ComRef takes that reference over.
  ComRef<IStream> stream;
  *reinterpret_cast<IStream**>(stream.Put()) = raw_stream;
  if (FAILED(reader->SetProperty(XmlReaderProperty_DtdProcessing, DtdProcessing_Prohibit)) ||
      FAILED(reader->SetProperty(XmlReaderProperty_XmlResolver, 0))) {
    reading.error = "the system's XML reader cannot be kept from reading a DTD";
    return reading;
  }
  // Best effort: our own count below is the bound that holds.
  reader->SetProperty(XmlReaderProperty_MaxElementDepth, kMaxXmlDepth + 1);
  if (FAILED(reader->SetInput(stream.get()))) {
    reading.error = "the XML reader does not take the document";
    return reading;
  }

  XmlElement document;  // holds the root as its one child
  // The path from the placeholder to the innermost open element. The pointers stay valid because a
  // `children` vector grows only while its owner is last here, when no pointer into that vector is
  // left.
  std::vector<XmlElement*> open = {&document};
  size_t elements = 0;
  for (;;) {
    XmlNodeType type = XmlNodeType_None;
    const HRESULT hr = reader->Read(&type);
    // S_FALSE is the normal end of the input; FAILED would not catch it.
    if (hr == S_FALSE) break;
    UINT line = 0;
    // WC_E_DTDPROHIBITED: the DOCTYPE met under DtdProcessing_Prohibit.
    if (hr == static_cast<HRESULT>(0xC00CEE4F)) {
      reading.error = "it has a DOCTYPE, which is never read";
      return reading;
    }
    if (FAILED(hr)) {
      reader->GetLineNumber(&line);
      reading.error = "line " + std::to_string(line) + ": the XML reader stopped (error " + Hex(hr) + ")";
      return reading;
    }
    if (type == XmlNodeType_DocumentType) {
      reading.error = "it has a DOCTYPE, which is never read";
      return reading;
    }
    if (type == XmlNodeType_EndElement) {
      // The guard keeps the placeholder at the bottom, so `open.back()` always exists.
      if (open.size() > 1) open.pop_back();
      continue;
    }
    if (type != XmlNodeType_Element) continue;
    // The size counts the placeholder too: with 63 elements open it is 64 and a 64th is accepted,
    // with 64 open it is 65 and the next is refused.
    if (static_cast<int>(open.size()) > kMaxXmlDepth) {
      reading.error = "it has elements nested deeper than " + std::to_string(kMaxXmlDepth);
      return reading;
    }
    if (++elements > kMaxXmlElements) {
      reading.error = "it has more than " + std::to_string(kMaxXmlElements) + " elements";
      return reading;
    }
    if (open.size() == 1 && !document.children.empty()) {
      reading.error = "it has more than one document element";
      return reading;
    }
    // `<a/>` brings no EndElement node, so it must not be pushed below, or nothing would pop it.
    const bool empty = reader->IsEmptyElement();
    XmlElement element;
    if (!ReadElement(*reader.get(), element)) {
      reader->GetLineNumber(&line);
      reading.error = "line " + std::to_string(line) + ": the XML reader cannot give an element's attributes";
      return reading;
    }
    open.back()->children.push_back(std::move(element));
    if (!empty) open.push_back(&open.back()->children.back());
  }
  if (document.children.empty()) {
    reading.error = "it has no element";
    return reading;
  }
  reading.root = std::move(document.children.front());
  return reading;
}

}  // namespace lw
