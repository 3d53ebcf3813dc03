#include <windows.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/profile.h"
#include "platform/section_listing.h"
#include "platform/system_parts.h"
#include "platform/win32/run_text_win32.h"
#include "platform/win32/unicode_job_copies_win32.h"

namespace lw {
namespace {

// `text` cut to at most `max` bytes without splitting a UTF-8 character.
std::string CutUtf8(std::string text, size_t max) {
  if (text.size() <= max) return text;
  size_t end = max;
  while (end > 0 && (static_cast<uint8_t>(text[end]) & 0xC0) == 0x80) --end;
  text.resize(end);
  return text;
}

// Splits the characters a list call reports at their zero characters. The
// count is what separates the items: a key with an empty name shows as two
// zero characters in a row, which a walk to the first double zero would take
// for the end.
template <typename Char>
std::vector<std::basic_string<Char>> SplitList(const std::vector<Char>& buf, DWORD n) {
  std::vector<std::basic_string<Char>> items;
  size_t start = 0;
  for (size_t i = 0; i < n; ++i) {
    if (buf[i] != 0) continue;
    items.emplace_back(buf.data() + start, i - start);
    start = i + 1;
  }
  if (start < n) items.emplace_back(buf.data() + start, n - start);
  return items;
}

// Calls `read` with a buffer large enough for the whole list (a list that
// fills the buffer up to its last two characters may have been cut).
template <typename Char, typename Read>
std::vector<std::basic_string<Char>> ReadList(Read read) {
  std::vector<Char> buf(4096);
  DWORD n = 0;
  for (;;) {
    n = read(buf.data(), static_cast<DWORD>(buf.size()));
    if (n + 2 < buf.size() || buf.size() >= (64u << 20)) break;
    buf.resize(buf.size() * 4);
  }
  return SplitList(buf, n);
}

std::vector<std::string> FromWideList(const std::vector<std::wstring>& wide) {
  std::vector<std::string> out;
  out.reserve(wide.size());
  for (const std::wstring& w : wide) out.push_back(RunFromWide(w));
  return out;
}

// A section read with one GetPrivateProfileSectionW call: its lookups answer
// from that one listing (SectionListing says how), and the few the listing
// cannot answer exactly ask the system key by key. The listing is the
// Unicode call's in either run: names compare as the system compares them,
// in UTF-16 (the ANSI call's listing would show a character the code page
// lacks as its best fit, which may be an ASCII letter the name does not
// hold), and a value comes over into the run's text as the ANSI lookup
// converts it, with the code page (or into UTF-8 in a Unicode run).
class ListedSection : public ProfileSection {
 public:
  ListedSection(Profile& profile, std::string file, std::string section, SectionListing<WCHAR> listing)
      : profile_(profile), file_(std::move(file)), section_(std::move(section)), listing_(std::move(listing)) {}

  std::string ReadString(std::string_view key) override {
    const SectionListing<WCHAR>::Answer answer = listing_.Find(key);
    if (answer.kind == SectionListing<WCHAR>::Kind::kNone) return std::string();
    if (answer.kind == SectionListing<WCHAR>::Kind::kValue) {
      std::string value = RunFromWide(answer.value);
      // No more than kMaxValue characters, but in a multi-byte code page
      // possibly more bytes, which the ANSI lookup cuts its own way; in
      // UTF-8 the cut is the one ReadString makes.
      if (Utf8Run()) return CutUtf8(std::move(value), Profile::kMaxValue);
      if (value.size() <= Profile::kMaxValue) return value;
    }
    return profile_.ReadString(file_, section_, std::string(key));
  }

  std::vector<std::string> KeyNames() override {
    const std::optional<std::vector<std::wstring_view>> listed = listing_.KeyNames();
    if (!listed) return profile_.KeyNames(file_, section_);
    std::vector<std::string> names;
    names.reserve(listed->size());
    for (std::wstring_view name : *listed) names.push_back(RunFromWide(name));
    return names;
  }

 private:
  Profile& profile_;
  const std::string file_;
  const std::string section_;
  const SectionListing<WCHAR> listing_;
};

// A section name the listing call finds exactly as the lookup call does: the
// lookup strips blanks around the name asked for and the listing call does
// not, and neither finds the lines before the first section by the empty
// name in the same way. Only printable ASCII at both ends is sure to be
// stripped of nothing.
bool ListableSectionName(const std::string& section) {
  auto printable = [](char c) { return c > ' ' && c < 0x7f; };
  return !section.empty() && printable(section.front()) && printable(section.back()) &&
         section.find('\0') == std::string::npos;
}

// The profile functions. In an ANSI run these are the ANSI calls, as they
// always were; in a Unicode run the Unicode ones, on the file or its copy,
// with names and values in UTF-8.
class Win32Profile : public Profile {
 public:
  // One GetPrivateProfileStringA call with an empty default and a 2048-byte
  // buffer; the result is the characters the call reports as returned. In a
  // Unicode run the same with GetPrivateProfileStringW and 2048 characters,
  // the value then cut to kMaxValue bytes of UTF-8.
  std::string ReadString(const std::string& file, const std::string& section,
                         const std::string& key) override {
    if (Utf8Run()) {
      const std::wstring readable = UnicodeReadableJobFile(WideFromRun(file));
      WCHAR buf[kMaxValue + 1];
      DWORD n = GetPrivateProfileStringW(WideFromRun(section).c_str(), WideFromRun(key).c_str(), L"", buf,
                                         kMaxValue + 1, readable.c_str());
      return CutUtf8(RunFromWide(std::wstring_view(buf, n)), kMaxValue);
    }
    char buf[kMaxValue + 1];
    DWORD n = GetPrivateProfileStringA(section.c_str(), key.c_str(), "", buf, sizeof buf,
                                       file.c_str());
    return std::string(buf, n);
  }

  std::vector<std::string> SectionNames(const std::string& file) override {
    if (Utf8Run()) {
      const std::wstring readable = UnicodeReadableJobFile(WideFromRun(file));
      return FromWideList(ReadList<WCHAR>([&](WCHAR* buf, DWORD size) {
        return GetPrivateProfileSectionNamesW(buf, size, readable.c_str());
      }));
    }
    return ReadList<char>([&](char* buf, DWORD size) {
      return GetPrivateProfileSectionNamesA(buf, size, file.c_str());
    });
  }

  // The key enumeration: GetPrivateProfileString with no key name.
  std::vector<std::string> KeyNames(const std::string& file, const std::string& section) override {
    if (Utf8Run()) {
      const std::wstring readable = UnicodeReadableJobFile(WideFromRun(file));
      const std::wstring wide_section = WideFromRun(section);
      return FromWideList(ReadList<WCHAR>([&](WCHAR* buf, DWORD size) {
        return GetPrivateProfileStringW(wide_section.c_str(), nullptr, L"", buf, size, readable.c_str());
      }));
    }
    return ReadList<char>([&](char* buf, DWORD size) {
      return GetPrivateProfileStringA(section.c_str(), nullptr, "", buf, size, file.c_str());
    });
  }

  // One GetPrivateProfileSectionW call for the whole section, where the
  // lookup call would find the same section; every answer then comes from
  // that one state of the file, and a change is seen by the next
  // ReadSection. Other names are asked key by key.
  std::unique_ptr<ProfileSection> ReadSection(const std::string& file, const std::string& section) override {
    if (!ListableSectionName(section)) return Profile::ReadSection(file, section);
    // The file as the ANSI calls name it (its text in the code page), or
    // the one a Unicode run's calls read.
    const std::wstring readable =
        Utf8Run() ? UnicodeReadableJobFile(WideFromRun(file)) : WideFromRun(file);
    const std::wstring wide_section = WideFromRun(section);
    SectionListing<WCHAR> listing(ReadList<WCHAR>([&](WCHAR* buf, DWORD size) {
      return GetPrivateProfileSectionW(wide_section.c_str(), buf, size, readable.c_str());
    }));
    return std::make_unique<ListedSection>(*this, file, section, std::move(listing));
  }
};

}  // namespace

Profile* NewSystemProfile() { return new Win32Profile; }

}  // namespace lw
