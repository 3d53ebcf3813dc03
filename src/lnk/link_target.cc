#include "lnk/link_target.h"

#include <algorithm>
#include <type_traits>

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

// The reading of targets below is written once for UTF-16 text and for plain
// ASCII bytes (each its own unit), so that the encoder can classify a
// record's ASCII target, the usual case, without converting it first.
template <class Char>
char16_t Unit(Char c) {
  return static_cast<char16_t>(static_cast<std::make_unsigned_t<Char>>(c));
}

bool IsSeparator(char16_t c) { return c == u'\\' || c == u'/'; }

// True when `text` starts with `prefix`, a "/" in `text` counting as "\".
template <class Char>
bool StartsWithPrefix(std::basic_string_view<Char> text, std::u16string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i) {
    const char16_t c = Unit(text[i]);
    if ((c == u'/' ? u'\\' : c) != prefix[i]) return false;
  }
  return true;
}

// Appends `text` to `out` with every "/" as "\".
template <class Char>
void AppendWithBackslashes(std::u16string& out, std::basic_string_view<Char> text) {
  const size_t at = out.size();
  out.resize(at + text.size());
  for (size_t k = 0; k < text.size(); ++k) {
    const char16_t c = Unit(text[k]);
    out[at + k] = c == u'/' ? u'\\' : c;
  }
}

// Appends the parts of `rest` (split at "\" or "/") to `path`, which holds
// its root ("C:\" or "\\", `root` units) and nothing else: empty and "."
// parts are dropped and ".." removes the part before it, never the root.
// Returns how many parts `path` then holds; sets `folder` when `rest` ends in
// a separator, "." or "..".
// One pass over the units, each copied as it is read into room for the most
// the path can hold (every unit written, a separator included, stands for a
// unit of `rest`); a part found to be empty, "." or ".." at its end is taken
// back with its separator.
template <class Char>
size_t AppendParts(std::basic_string_view<Char> rest, size_t root, std::u16string& path, bool& folder) {
  path.resize(root + rest.size());
  char16_t* const out = path.data();
  size_t len = root;  // what the path holds
  size_t count = 0;
  size_t i = 0;
  while (true) {
    const size_t before = len;  // the path without the part being read
    if (count > 0) out[len++] = u'\\';
    const size_t begin = len;
    for (; i < rest.size(); ++i) {
      const char16_t c = Unit(rest[i]);
      if (IsSeparator(c)) break;
      out[len++] = c;
    }
    const size_t n = len - begin;
    const bool dot = n == 1 && out[begin] == u'.';
    const bool dot_dot = n == 2 && out[begin] == u'.' && out[begin + 1] == u'.';
    if (n == 0 || dot || dot_dot) {
      len = before;
      if (dot_dot && count > 0) {
        // The last part starts after the last "\" (no part holds one), or
        // right after the root.
        while (len > root && out[len - 1] != u'\\') --len;
        if (len > root) --len;
        --count;
      }
    } else {
      ++count;
    }
    if (i == rest.size()) {
      folder = n == 0 || dot || dot_dot;
      path.resize(len);
      return count;
    }
    ++i;  // the separator
  }
}

template <class Char>
bool HoldsVariableIn(std::basic_string_view<Char> text) {
  size_t open = text.find(Char('%'));
  while (open != std::basic_string_view<Char>::npos) {
    size_t close = text.find(Char('%'), open + 1);
    if (close == std::basic_string_view<Char>::npos) return false;
    const std::basic_string_view<Char> name = text.substr(open + 1, close - open - 1);
    const auto is_separator = [](Char c) { return IsSeparator(Unit(c)); };
    if (!name.empty() && std::none_of(name.begin(), name.end(), is_separator)) return true;
    open = close;
  }
  return false;
}

template <class Char>
LinkTarget ClassifyTargetText(std::basic_string_view<Char> text) {
  LinkTarget t;
  // The long-path prefixes name the same targets: "\\?\UNC\server\share" is
  // "\\server\share", "\\?\C:\x" is "C:\x".
  bool unc = false;
  std::basic_string_view<Char> unc_rest;  // what follows the "\\" of a UNC path
  if (StartsWithPrefix(text, u"\\\\?\\UNC\\")) {
    unc = true;
    unc_rest = text.substr(8);
  } else {
    if (StartsWithPrefix(text, u"\\\\?\\")) text = text.substr(4);
    if (text.empty()) return t;
    const char16_t letter = Unit(text[0]);
    if (text.size() >= 2 && text[1] == ':' &&
        ((letter >= u'A' && letter <= u'Z') || (letter >= u'a' && letter <= u'z'))) {
      // "C:x" is relative to the drive's current folder, which is its root in
      // the process that will start the link.
      t.kind = LinkTarget::kDrive;
      t.path.reserve(text.size() + 1);
      t.path = {AsciiUpper(letter), u':', u'\\'};
      if (AppendParts(text.substr(2), 3, t.path, t.folder) == 0) t.folder = true;
      return t;
    }
    if (text.size() >= 2 && IsSeparator(Unit(text[0])) && IsSeparator(Unit(text[1]))) {
      unc = true;
      unc_rest = text.substr(2);
    }
  }
  if (unc) {
    t.path.reserve(2 + unc_rest.size());
    t.path = u"\\\\";
    bool trailing = false;
    const size_t count = AppendParts(unc_rest, 2, t.path, trailing);
    if (count >= 2) {
      t.kind = LinkTarget::kUnc;
      t.folder = trailing || count == 2;
      // Windows stores the share name upper-cased; the case of the rest is kept.
      const size_t share_end = t.path.find(u'\\', t.path.find(u'\\', 2) + 1);  // npos: nothing follows
      t.net_name = t.path.substr(0, share_end);
      for (auto& c : t.net_name) c = AsciiUpper(c);
      if (share_end != std::u16string::npos) t.suffix = t.path.substr(share_end + 1);
      return t;
    }
    // Not a share: the text as it is, which starts with "\\".
    t.path = u"\\\\";
    AppendWithBackslashes(t.path, unc_rest);
  } else {
    AppendWithBackslashes(t.path, text);
  }
  t.kind = LinkTarget::kRelative;
  return t;
}

}  // namespace

bool HoldsVariable(std::u16string_view text) { return HoldsVariableIn(text); }
bool HoldsVariable(std::string_view ascii_text) { return HoldsVariableIn(ascii_text); }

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

LinkTarget ClassifyTarget(std::u16string_view text) { return ClassifyTargetText(text); }
LinkTarget ClassifyTarget(std::string_view ascii_text) { return ClassifyTargetText(ascii_text); }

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
  LinkTarget t = ClassifyTarget(text);
  if ((t.kind == LinkTarget::kDrive || t.kind == LinkTarget::kUnc) && (t.folder || folder) &&
      t.path.back() != u'\\') {
    t.path.push_back(u'\\');
  }
  return std::move(t.path);
}

}  // namespace lw::lnk
