#include <windows.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ini/file_text.h"
#include "ini/ini_file.h"
#include "ini/ini_limits.h"
#include "ini/section_listing.h"
#include "platform/profile.h"
#include "platform/system_parts.h"
#include "platform/win32/job_file_state_win32.h"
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

std::vector<std::string> FromWideList(TextForm form, const std::vector<std::wstring>& wide) {
  std::vector<std::string> out;
  out.reserve(wide.size());
  for (const std::wstring& w : wide) out.push_back(TextFromWide(form, w));
  return out;
}

// The system's own lookups, one call each. In an ANSI run these are the
// ANSI calls, as they always were; in a Unicode run the Unicode ones, on the
// file or its copy, with names and values in UTF-8.

// One GetPrivateProfileStringA call with an empty default and a 2048-byte
// buffer; the result is the characters the call reports as returned. In a
// Unicode run the same with GetPrivateProfileStringW and 2048 characters,
// the value then cut to kMaxValue bytes of UTF-8.
std::string SystemReadString(TextForm form, const std::string& file, const std::string& section,
                             const std::string& key) {
  constexpr size_t kMaxValue = ini::kMaxValue;
  if (form == TextForm::kUtf8) {
    const std::wstring readable = UnicodeReadableJobFile(WideFromText(form, file));
    WCHAR buf[kMaxValue + 1];
    DWORD n = GetPrivateProfileStringW(WideFromText(form, section).c_str(), WideFromText(form, key).c_str(), L"",
                                       buf, kMaxValue + 1, readable.c_str());
    return CutUtf8(TextFromWide(form, std::wstring_view(buf, n)), kMaxValue);
  }
  char buf[kMaxValue + 1];
  DWORD n = GetPrivateProfileStringA(section.c_str(), key.c_str(), "", buf, sizeof buf, file.c_str());
  return std::string(buf, n);
}

// The key enumeration: GetPrivateProfileString with no key name.
std::vector<std::string> SystemKeyNames(TextForm form, const std::string& file, const std::string& section) {
  if (form == TextForm::kUtf8) {
    const std::wstring readable = UnicodeReadableJobFile(WideFromText(form, file));
    const std::wstring wide_section = WideFromText(form, section);
    return FromWideList(form, ReadList<WCHAR>([&](WCHAR* buf, DWORD size) {
      return GetPrivateProfileStringW(wide_section.c_str(), nullptr, L"", buf, size, readable.c_str());
    }));
  }
  return ReadList<char>([&](char* buf, DWORD size) {
    return GetPrivateProfileStringA(section.c_str(), nullptr, "", buf, size, file.c_str());
  });
}

// A piece of a section's listing in the run's text. The Unicode listing
// call's UTF-16 converts as the lookup call converts its answer (into the
// code page in an ANSI run, into UTF-8 in a Unicode one). The own reader's
// listing is in the run's text already: UTF-8 in a Unicode run, and the
// file's bytes in an ANSI run, which the system would take into UTF-16 and
// back out with the code page, as they are taken here where that might
// change them.
std::string RunTextOf(TextForm form, std::wstring_view text) { return TextFromWide(form, text); }
std::string RunTextOf(TextForm form, std::string_view text) {
  if (form == TextForm::kUtf8) return std::string(text);
  for (char c : text) {
    if (static_cast<unsigned char>(c) >= 0x80) return NarrowFrom(CP_ACP, WideFrom(CP_ACP, text));
  }
  return std::string(text);
}

// A section read as one listing of its lines: the system's own
// (GetPrivateProfileSectionW, Char = WCHAR) or the project's reader's where
// it is the same (Char = char, see OwnListing). Its lookups answer from that
// one listing (SectionListing says how); the few the listing cannot answer
// exactly ask the system key by key.
template <typename Char>
class ListedSection : public ProfileSection {
 public:
  ListedSection(TextForm form, std::string file, std::string section, SectionListing<Char> listing)
      : form_(form), file_(std::move(file)), section_(std::move(section)), listing_(std::move(listing)) {}

  std::string ReadString(std::string_view key) override {
    const typename SectionListing<Char>::Answer answer = listing_.Find(key);
    if (answer.kind == SectionListing<Char>::Kind::kNone) return std::string();
    if (answer.kind == SectionListing<Char>::Kind::kValue) {
      std::string value = RunTextOf(form_, answer.value);
      // No more than kMaxValue characters, but in a multi-byte code page
      // possibly more bytes, which the ANSI lookup cuts its own way; in
      // UTF-8 the cut is the one ReadString makes.
      if (form_ == TextForm::kUtf8) return CutUtf8(std::move(value), ini::kMaxValue);
      if (value.size() <= ini::kMaxValue) return value;
    }
    return SystemReadString(form_, file_, section_, std::string(key));
  }

  std::vector<std::string> KeyNames() override {
    const auto listed = listing_.KeyNames();
    if (!listed) return SystemKeyNames(form_, file_, section_);
    std::vector<std::string> names;
    names.reserve(listed->size());
    for (const auto& name : *listed) names.push_back(RunTextOf(form_, name));
    return names;
  }

 private:
  const TextForm form_;
  const std::string file_;
  const std::string section_;
  const SectionListing<Char> listing_;
};

bool MultiByteCodePage() {
  CPINFO info;
  return !GetCPInfo(CP_ACP, &info) || info.MaxCharSize > 1;
}

// The listing of `section` by the project's own reader, where it is the one
// GetPrivateProfileSectionW would give; nullopt otherwise. It is where:
//   - the job file is named by a full path, and is the run's kind of text:
//     code page text in an ANSI run (in a multi-byte code page, ASCII
//     only: a trail byte may look like "[" or "="), Unicode without a
//     broken character in a Unicode run (which reads its UTF-16 copy);
//   - every reader splits its text alike (IniLayoutIsPlain);
//   - the section name asked is printable ASCII, so that it matches the
//     headers (all printable ASCII then) for every reader alike.
// The lines' names and values are then the system's too: every reader
// strips the same blanks around them (as measured; tests/e2e/cross_ini.py
// holds the Windows build to it).
// The file is read once and parsed once for all the sections it serves,
// and again only when it changed (job_file_state_win32.h): unlike asking
// the system, whose lookups re-read the file whenever the link object's
// own profile lookups (the folders' desktop.ini) push it out of their cache.
std::optional<SectionListing<char>> OwnListing(TextForm form, JobFileParses& parses, const std::string& file,
                                               const std::string& section) {
  for (char c : section) {
    if (static_cast<unsigned char>(c) < ' ' || static_cast<unsigned char>(c) >= 0x7f) return std::nullopt;
  }
  const std::wstring path = WideFromText(form, file);
  if (!IsFullJobPath(path)) return std::nullopt;
  const std::shared_ptr<const JobFileParse> parse = parses.Current(path);
  if (!parse || !parse->layout_plain) return std::nullopt;
  const bool run_text = form == TextForm::kUtf8 ? parse->unicode_whole
                                  : parse->text == FileText::kAnsi && (parse->ascii || !MultiByteCodePage());
  if (!run_text) return std::nullopt;
  const std::optional<std::vector<ini::KeyLine>> lines = parse->ini.SectionLines(section);
  if (!lines) return std::nullopt;
  std::vector<std::string> listing;
  listing.reserve(lines->size());
  for (const ini::KeyLine& k : *lines) {
    std::string line(k.name);
    if (k.has_value) {
      line += '=';
      line += k.value;
    }
    listing.push_back(std::move(line));
  }
  return SectionListing<char>(std::move(listing));
}

// A section name the listing call finds exactly as the lookup call does: the
// lookup strips blanks around the name asked for and the listing call does
// not (Wine's), and the empty name (the lines before the first section) is
// each system's own case. Only a name with printable ASCII at both ends is
// sure to be stripped of nothing by either.
bool ListableSectionName(const std::string& section) {
  auto printable = [](char c) { return c > ' ' && c < 0x7f; };
  return !section.empty() && printable(section.front()) && printable(section.back()) &&
         section.find('\0') == std::string::npos;
}

// The section `section` of `file` read by the project's own reader, where
// that gives the system's listing (OwnListing); null elsewhere.
std::unique_ptr<ProfileSection> OwnSection(TextForm form, JobFileParses& parses, const std::string& file,
                                           const std::string& section) {
  if (!ListableSectionName(section)) return nullptr;
  std::optional<SectionListing<char>> own = OwnListing(form, parses, file, section);
  if (!own) return nullptr;
  // The copy a Unicode run's system lookups read (for the lookups only they
  // answer) follows the file as when every lookup was theirs: made once,
  // and made again only when the file changes, so that no copy of an
  // earlier state stays behind in the temporary folder.
  if (form == TextForm::kUtf8) UnicodeReadableJobFile(WideFromText(form, file));
  return std::make_unique<ListedSection<char>>(form, file, section, std::move(*own));
}

// The profile lookups: the project's own reader where it reads the file as
// the system does, which keeps the system's reader (and its copy of the
// whole file) out of a job's run; the system's lookups elsewhere.
class Win32Profile : public Profile {
 public:
  explicit Win32Profile(TextForm form) : form_(form) {}

  std::string ReadString(const std::string& file, const std::string& section,
                         const std::string& key) override {
    if (std::unique_ptr<ProfileSection> own = OwnSection(form_, parses_, file, section)) {
      return own->ReadString(key);
    }
    return SystemReadString(form_, file, section, key);
  }

  std::vector<std::string> SectionNames(const std::string& file) override {
    if (form_ == TextForm::kUtf8) {
      const std::wstring readable = UnicodeReadableJobFile(WideFromText(form_, file));
      return FromWideList(form_, ReadList<WCHAR>([&](WCHAR* buf, DWORD size) {
        return GetPrivateProfileSectionNamesW(buf, size, readable.c_str());
      }));
    }
    return ReadList<char>([&](char* buf, DWORD size) {
      return GetPrivateProfileSectionNamesA(buf, size, file.c_str());
    });
  }

  std::vector<std::string> KeyNames(const std::string& file, const std::string& section) override {
    if (std::unique_ptr<ProfileSection> own = OwnSection(form_, parses_, file, section)) return own->KeyNames();
    return SystemKeyNames(form_, file, section);
  }

  // One listing of the whole section, where the lookup call would find the
  // same section: the project's own reader's where it is the system's
  // (OwnListing), else one GetPrivateProfileSectionW call. Every answer then
  // comes from that one state of the file, and a change is seen by the next
  // ReadSection. Other names are asked key by key.
  std::unique_ptr<ProfileSection> ReadSection(const std::string& file, const std::string& section) override {
    if (!ListableSectionName(section)) return Profile::ReadSection(file, section);
    if (std::unique_ptr<ProfileSection> own = OwnSection(form_, parses_, file, section)) return own;
    // The file as the ANSI calls name it (its text in the code page), or
    // the one a Unicode run's calls read.
    const std::wstring readable =
        form_ == TextForm::kUtf8 ? UnicodeReadableJobFile(WideFromText(form_, file))
                                 : WideFromText(form_, file);
    const std::wstring wide_section = WideFromText(form_, section);
    SectionListing<WCHAR> listing(ReadList<WCHAR>([&](WCHAR* buf, DWORD size) {
      return GetPrivateProfileSectionW(wide_section.c_str(), buf, size, readable.c_str());
    }));
    return std::make_unique<ListedSection<WCHAR>>(form_, file, section, std::move(listing));
  }

 private:
  const TextForm form_;
  JobFileParses parses_;  // the job file the lookups read
};

}  // namespace

Profile* NewSystemProfile(TextForm form) { return new Win32Profile(form); }

}  // namespace lw
