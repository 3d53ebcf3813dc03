#include "lnk/link_target.h"

#include <algorithm>

#include "lnk/shell_link_format.h"

namespace lw::lnk {
namespace {

// Variables whose value is the same on every standard Windows installation
// (64-bit, system on C:). A target made only of these can be given an ID list
// and LinkInfo that agree with what Windows will expand.
struct StandardVariable {
  const char16_t* name;
  const char16_t* value;
};
constexpr StandardVariable kStandardVariables[] = {
    {u"SystemDrive", u"C:"},
    {u"SystemRoot", u"C:\\Windows"},
    {u"windir", u"C:\\Windows"},
    {u"ProgramFiles", u"C:\\Program Files"},
    {u"ProgramW6432", u"C:\\Program Files"},
    {u"ProgramFiles(x86)", u"C:\\Program Files (x86)"},
    {u"CommonProgramFiles", u"C:\\Program Files\\Common Files"},
    {u"CommonProgramW6432", u"C:\\Program Files\\Common Files"},
    {u"CommonProgramFiles(x86)", u"C:\\Program Files (x86)\\Common Files"},
    {u"ProgramData", u"C:\\ProgramData"},
    {u"ALLUSERSPROFILE", u"C:\\ProgramData"},
    {u"PUBLIC", u"C:\\Users\\Public"},
};

char16_t AsciiUpper(char16_t c) { return c >= u'a' && c <= u'z' ? c - 32 : c; }

bool SameNoCase(std::u16string_view a, std::u16string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (AsciiUpper(a[i]) != AsciiUpper(b[i])) return false;
  }
  return true;
}

// Splits `rest` at "\" into parts, dropping empty and "." parts and letting
// ".." remove the previous one. Sets `folder` when the text ends in a
// separator, ".", or "..".
std::vector<std::u16string> SplitParts(std::u16string_view rest, bool& folder) {
  std::vector<std::u16string> parts;
  folder = false;
  size_t i = 0;
  while (i <= rest.size()) {
    size_t end = rest.find(u'\\', i);
    if (end == std::u16string_view::npos) end = rest.size();
    const std::u16string_view part = rest.substr(i, end - i);
    bool last = end == rest.size();
    if (part == u"..") {
      if (!parts.empty()) parts.pop_back();
    } else if (!part.empty() && part != u".") {
      parts.emplace_back(part);
    }
    if (last) folder = part.empty() || part == u"." || part == u"..";
    i = end + 1;
  }
  return parts;
}

std::u16string Join(const std::vector<std::u16string>& parts) {
  std::u16string out;
  for (size_t k = 0; k < parts.size(); ++k) {
    if (k > 0) out.push_back(u'\\');
    out.append(parts[k]);
  }
  return out;
}

}  // namespace

bool HoldsVariable(std::u16string_view text) {
  size_t open = text.find(u'%');
  while (open != std::u16string_view::npos) {
    size_t close = text.find(u'%', open + 1);
    if (close == std::u16string_view::npos) return false;
    std::u16string_view name = text.substr(open + 1, close - open - 1);
    if (!name.empty() && name.find_first_of(u"\\/") == std::u16string_view::npos) return true;
    open = close;
  }
  return false;
}

std::optional<std::u16string> ExpandStandardVariables(std::u16string_view text) {
  std::u16string out;
  size_t i = 0;
  while (i < text.size()) {
    size_t open = text.find(u'%', i);
    if (open == std::u16string_view::npos) break;
    size_t close = text.find(u'%', open + 1);
    if (close == std::u16string_view::npos) break;
    std::u16string_view name = text.substr(open + 1, close - open - 1);
    if (name.empty() || name.find_first_of(u"\\/") != std::u16string_view::npos) {
      out.append(text.substr(i, close - i));  // a lone "%": keep it, rescan from the second
      i = close;
      continue;
    }
    const StandardVariable* found = nullptr;
    for (const auto& v : kStandardVariables) {
      if (SameNoCase(name, v.name)) found = &v;
    }
    if (found == nullptr) return std::nullopt;
    out.append(text.substr(i, open - i));
    out.append(found->value);
    i = close + 1;
  }
  out.append(text.substr(i));
  return out;
}

LinkTarget ClassifyTarget(std::u16string text) {
  LinkTarget t;
  std::replace(text.begin(), text.end(), u'/', u'\\');
  // The long-path prefixes name the same targets.
  if (text.rfind(u"\\\\?\\UNC\\", 0) == 0) {
    text = u"\\\\" + text.substr(8);
  } else if (text.rfind(u"\\\\?\\", 0) == 0) {
    text = text.substr(4);
  }
  if (text.empty()) return t;

  bool drive = text.size() >= 2 && text[1] == u':' &&
               ((text[0] >= u'A' && text[0] <= u'Z') || (text[0] >= u'a' && text[0] <= u'z'));
  if (drive) {
    // "C:x" is relative to the drive's current folder, which is its root in
    // the process that will start the link.
    t.kind = LinkTarget::kDrive;
    t.parts = SplitParts(std::u16string_view(text).substr(2), t.folder);
    if (t.parts.empty()) t.folder = true;
    t.path = std::u16string(1, AsciiUpper(text[0])) + u":\\" + Join(t.parts);
    return t;
  }
  if (text.rfind(u"\\\\", 0) == 0) {
    bool unused;
    std::vector<std::u16string> parts = SplitParts(std::u16string_view(text).substr(2), unused);
    if (parts.size() >= 2) {
      t.kind = LinkTarget::kUnc;
      t.folder = unused || parts.size() == 2;
      // Windows stores the share name upper-cased; the case of the rest is kept.
      std::u16string server = parts[0], share = parts[1];
      for (auto& c : server) c = AsciiUpper(c);
      for (auto& c : share) c = AsciiUpper(c);
      t.net_name = u"\\\\" + server + u"\\" + share;
      t.suffix = Join(std::vector<std::u16string>(parts.begin() + 2, parts.end()));
      t.path = u"\\\\" + Join(parts);
      return t;
    }
  }
  t.kind = LinkTarget::kRelative;
  t.path = text;
  return t;
}

std::u16string CanonicalTarget(std::u16string_view text, bool folder) {
  // A quoted target names the same file as the bare one (the encoder and the
  // shell's SetPath drop one pair of quotes too).
  while (text.size() >= 2 && text.front() == u'"' && text.back() == u'"') text = text.substr(1, text.size() - 2);
  // The encoder keeps a text with variables as it is only while it fits the
  // environment block; a longer one is written as the path it spells, a
  // folder with its final backslash, which counts towards that length.
  const bool adds_separator = folder && !text.empty() && text.back() != u'\\';
  if (HoldsVariable(text) && text.size() + (adds_separator ? 1 : 0) < kEnvironmentUnicodeUnits) {
    return std::u16string(text);
  }
  LinkTarget t = ClassifyTarget(std::u16string(text));
  if (t.kind != LinkTarget::kDrive && t.kind != LinkTarget::kUnc) return t.path;
  std::u16string path = t.path;
  if ((t.folder || folder) && path.back() != u'\\') path.push_back(u'\\');
  return path;
}

}  // namespace lw::lnk
