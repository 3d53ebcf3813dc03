#include "lnk/internet_shortcut.h"

#include <cstdint>
#include <vector>

#include "common/ascii_case.h"
#include "common/text_codec.h"

namespace lw::lnk {
namespace {

constexpr char kSection[] = "InternetShortcut";
constexpr char kWideSection[] = "InternetShortcut.W";
constexpr char kBase64[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// A value as one line can hold it: up to its first NUL, CR or LF.
std::u16string OneLine(std::u16string text) {
  size_t end = text.find_first_of(u"\0\r\n", 0, 3);
  if (end != std::u16string::npos) text.resize(end);
  return text;
}

// Characters UTF-7 writes as themselves: printable ASCII but "+" (which opens
// a run), and "\" and "~", which some variants of ASCII do not have.
bool DirectInUtf7(char16_t c) { return c >= 0x20 && c < 0x7F && c != u'+' && c != u'\\' && c != u'~'; }

std::string Utf7(std::u16string_view text) {
  std::string out;
  size_t i = 0;
  while (i < text.size()) {
    char16_t c = text[i];
    if (DirectInUtf7(c)) {
      out.push_back(static_cast<char>(c));
      ++i;
      continue;
    }
    if (c == u'+') {
      out += "+-";
      ++i;
      continue;
    }
    // A run of other characters: their UTF-16 (big-endian) in base64, no
    // padding, closed by "-".
    out.push_back('+');
    uint32_t bits = 0;
    int count = 0;
    for (; i < text.size() && !DirectInUtf7(text[i]) && text[i] != u'+'; ++i) {
      bits = (bits << 16) | text[i];
      count += 16;
      while (count >= 6) {
        count -= 6;
        out.push_back(kBase64[(bits >> count) & 0x3F]);
      }
    }
    if (count > 0) out.push_back(kBase64[(bits << (6 - count)) & 0x3F]);
    out.push_back('-');
  }
  return out;
}

int Base64Value(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return -1;
}

std::u16string FromUtf7(std::string_view text) {
  std::u16string out;
  size_t i = 0;
  while (i < text.size()) {
    char c = text[i];
    if (c != '+') {
      out += Cp1252ToUtf16(text.substr(i, 1));
      ++i;
      continue;
    }
    ++i;
    if (i < text.size() && text[i] == '-') {
      out.push_back(u'+');
      ++i;
      continue;
    }
    uint32_t bits = 0;
    int count = 0;
    for (; i < text.size() && Base64Value(text[i]) >= 0; ++i) {
      bits = (bits << 6) | static_cast<uint32_t>(Base64Value(text[i]));
      count += 6;
      if (count >= 16) {
        count -= 16;
        out.push_back(static_cast<char16_t>((bits >> count) & 0xFFFF));
      }
    }
    if (i < text.size() && text[i] == '-') ++i;  // the run's end marker is not text
  }
  return out;
}

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// Wraps a value in double quotes where a profile reader would otherwise trim
// or unquote it.
std::string Protect(const std::string& value) {
  if (value.empty()) return value;
  bool blank_edge = IsBlank(value.front()) || IsBlank(value.back());
  bool quoted = value.size() >= 2 && value.front() == value.back() && (value.front() == '"' || value.front() == '\'');
  return blank_edge || quoted ? "\"" + value + "\"" : value;
}

// What a profile reader returns for a value as written: blanks trimmed, then
// one pair of matching outer quotes stripped.
std::string_view Unprotect(std::string_view value) {
  while (!value.empty() && IsBlank(value.front())) value.remove_prefix(1);
  while (!value.empty() && IsBlank(value.back())) value.remove_suffix(1);
  if (value.size() >= 2 && value.front() == value.back() && (value.front() == '"' || value.front() == '\'')) {
    value = value.substr(1, value.size() - 2);
  }
  return value;
}

// The sections of an INI text, as the profile functions see them.
class Profile {
 public:
  explicit Profile(std::string_view text) {
    size_t pos = 0;
    size_t current = 0;  // 1 + the index of the section being read; 0 before the first
    while (pos <= text.size()) {
      size_t end = text.find_first_of("\r\n", pos);
      if (end == std::string_view::npos) end = text.size();
      std::string_view line = Trim(text.substr(pos, end - pos));
      pos = end + 1;
      if (!line.empty() && line.front() == '[') {
        size_t close = line.rfind(']');
        if (close != std::string_view::npos) {
          sections_.push_back({std::string(Trim(line.substr(1, close - 1))), {}});
          current = sections_.size();
          continue;
        }
      }
      size_t eq = line.find('=');
      if (current == 0 || eq == std::string_view::npos) continue;
      sections_[current - 1].keys.push_back({std::string(Trim(line.substr(0, eq))), std::string(line.substr(eq + 1))});
    }
  }

  bool HasSection(std::string_view name) const { return Find(name) != nullptr; }

  // The value of `key` in the first section called `name`, as written.
  std::optional<std::string> Value(std::string_view name, std::string_view key) const {
    const Section* s = Find(name);
    if (s == nullptr) return std::nullopt;
    for (const auto& [k, v] : s->keys) {
      if (SameAsciiNoCase(k, key)) return std::string(Unprotect(v));
    }
    return std::nullopt;
  }

 private:
  struct Section {
    std::string name;
    std::vector<std::pair<std::string, std::string>> keys;
  };
  static std::string_view Trim(std::string_view s) {
    while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
    while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
    return s;
  }
  const Section* Find(std::string_view name) const {
    for (const auto& s : sections_) {
      if (SameAsciiNoCase(s.name, name)) return &s;
    }
    return nullptr;
  }
  std::vector<Section> sections_;
};

// The file's text as 8-bit lines: a UTF-16LE file converted to UTF-8, a
// UTF-8 byte order mark dropped.
std::string ProfileText(std::string_view bytes) {
  if (bytes.size() >= 2 && static_cast<uint8_t>(bytes[0]) == 0xFF && static_cast<uint8_t>(bytes[1]) == 0xFE) {
    std::u16string wide;
    for (size_t i = 2; i + 1 < bytes.size(); i += 2) {
      wide.push_back(static_cast<char16_t>(static_cast<uint8_t>(bytes[i]) | (static_cast<uint8_t>(bytes[i + 1]) << 8)));
    }
    return Utf16ToUtf8(wide);
  }
  if (bytes.substr(0, 3) == "\xEF\xBB\xBF") bytes.remove_prefix(3);
  return std::string(bytes);
}

// One key's text: from the UTF-7 section when it is there, else the first
// section's 8-bit value.
std::string ReadText(const Profile& profile, std::string_view key) {
  if (std::optional<std::string> wide = profile.Value(kWideSection, key)) return Utf16ToUtf8(OneLine(FromUtf7(*wide)));
  std::optional<std::string> narrow = profile.Value(kSection, key);
  return narrow ? Utf16ToUtf8(OneLine(DecodeRecordText(*narrow))) : std::string();
}

// A number as GetPrivateProfileInt reads it: optional sign, then digits up
// to the first other character; none gives 0.
int32_t ReadNumber(std::string_view text) {
  size_t i = 0;
  bool negative = false;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
  int64_t value = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    value = value * 10 + (text[i] - '0');
    if (value > 0xFFFFFFFFll) value = 0xFFFFFFFFll;
  }
  uint32_t low = static_cast<uint32_t>(value);
  return static_cast<int32_t>(negative ? 0u - low : low);
}

}  // namespace

std::string EncodeInternetShortcut(const LinkProperties& props) {
  std::u16string url = OneLine(DecodeRecordText(props.target));
  std::u16string icon = OneLine(DecodeRecordText(props.icon_path));
  std::string out = std::string("[") + kSection + "]\r\n";
  out += "URL=" + Protect(Utf16ToCp1252(url)) + "\r\n";
  if (!icon.empty()) {
    out += "IconFile=" + Protect(Utf16ToCp1252(icon)) + "\r\n";
    out += "IconIndex=" + std::to_string(props.icon_index) + "\r\n";
  }
  bool wide_url = !IsPlainAscii(url), wide_icon = !IsPlainAscii(icon);
  if (wide_url || wide_icon) {
    out += std::string("[") + kWideSection + "]\r\n";
    if (wide_url) out += "URL=" + Protect(Utf7(url)) + "\r\n";
    if (wide_icon) out += "IconFile=" + Protect(Utf7(icon)) + "\r\n";
  }
  return out;
}

std::optional<LinkProperties> ReadInternetShortcut(std::string_view bytes) {
  Profile profile(ProfileText(bytes));
  if (!profile.HasSection(kSection)) return std::nullopt;
  LinkProperties props;
  props.target = ReadText(profile, "URL");
  props.icon_path = ReadText(profile, "IconFile");
  if (!props.icon_path.empty()) props.icon_index = ReadNumber(profile.Value(kSection, "IconIndex").value_or(""));
  return props;
}

bool IsUrl(std::string_view text) {
  size_t colon = text.find(':');
  if (colon == std::string_view::npos || colon < 2 || colon + 1 >= text.size()) return false;
  auto letter = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
  if (!letter(text[0])) return false;
  for (size_t i = 1; i < colon; ++i) {
    char c = text[i];
    if (!letter(c) && !(c >= '0' && c <= '9') && c != '+' && c != '-' && c != '.') return false;
  }
  return true;
}

}  // namespace lw::lnk
