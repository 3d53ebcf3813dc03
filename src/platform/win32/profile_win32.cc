#include <windows.h>

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "platform/file_text.h"
#include "platform/profile.h"
#include "platform/system_parts.h"
#include "platform/win32/run_text_win32.h"

namespace lw {
namespace {

// Where a lookup of a Unicode run reads a job file. The profile functions of
// Windows read a file as Unicode only when it starts with the UTF-16LE byte
// order mark; anything else is text in the ANSI code page to them (Windows
// does not even skip a UTF-8 mark, which then spoils the first section's
// name; Wine reads a UTF-8 or UTF-16BE mark, but not UTF-8 without one). So
// a job file in UTF-8, with or without its mark, in UTF-16BE, or in UTF-16
// without a mark (as some editors save it; platform/file_text.h), is read
// through a copy of its text in UTF-16LE with the mark, in the temporary
// folder, made again whenever the file's size or time of last write changes
// and removed when the process ends. The lookup is still the system's: only
// the bytes it reads are transcoded, line for line.
class UnicodeCopies {
 public:
  ~UnicodeCopies() {
    for (const Entry& e : entries_) {
      if (!e.copy.empty()) DeleteFileW(e.copy.c_str());
    }
  }

  // The file the lookup reads for `file`: a copy, or `file` itself when the
  // system reads it as it is (UTF-16LE with its mark, code page text), when
  // it is missing, or when no copy can be made.
  std::wstring Readable(const std::wstring& file) {
    // A relative name is looked up in the Windows folder, not here.
    const bool full = (file.size() >= 3 && file[1] == L':' && (file[2] == L'\\' || file[2] == L'/')) ||
                      file.rfind(L"\\\\", 0) == 0;
    if (!full) return file;
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExW(file.c_str(), GetFileExInfoStandard, &data)) return file;
    const uint64_t size = (uint64_t{data.nFileSizeHigh} << 32) | data.nFileSizeLow;
    const uint64_t written =
        (uint64_t{data.ftLastWriteTime.dwHighDateTime} << 32) | data.ftLastWriteTime.dwLowDateTime;

    std::lock_guard<std::mutex> lock(mutex_);
    Entry* entry = nullptr;
    for (Entry& e : entries_) {
      if (e.file == file) entry = &e;
    }
    if (entry != nullptr && entry->size == size && entry->written == written) {
      return entry->copy.empty() ? file : entry->copy;
    }
    if (entry == nullptr) {
      entries_.push_back(Entry{file, 0, 0, L""});
      entry = &entries_.back();
    }
    if (!entry->copy.empty()) DeleteFileW(entry->copy.c_str());
    entry->copy.clear();
    entry->size = size;
    entry->written = written;
    if (std::optional<std::string> bytes = ReadWholeFileW(file)) entry->copy = MakeCopy(*bytes);
    return entry->copy.empty() ? file : entry->copy;
  }

 private:
  struct Entry {
    std::wstring file;
    uint64_t size;
    uint64_t written;
    std::wstring copy;  // empty: the file is read as it is
  };

  // The UTF-16LE text (with its mark) of a file the system cannot read as
  // Unicode itself; empty when it can, or when the copy cannot be written.
  std::wstring MakeCopy(const std::string& bytes) {
    std::wstring text;
    const FileText kind = DetectFileText(bytes);
    switch (kind) {
      case FileText::kAnsi:
      case FileText::kUtf16Le:
        return std::wstring();
      case FileText::kUtf8Bom:
        text = WideFrom(CP_UTF8, std::string_view(bytes).substr(3));
        break;
      case FileText::kUtf8:
        text = WideFrom(CP_UTF8, bytes);
        break;
      case FileText::kUtf16Be:
      case FileText::kUtf16BeNoMark:
      case FileText::kUtf16LeNoMark: {
        // The system reads UTF-16 only with its mark, and little-endian.
        const bool big_endian = kind != FileText::kUtf16LeNoMark;
        const size_t start = kind == FileText::kUtf16Be ? 2 : 0;
        for (size_t i = start; i + 1 < bytes.size(); i += 2) {
          const uint8_t first = static_cast<uint8_t>(bytes[i]), second = static_cast<uint8_t>(bytes[i + 1]);
          text.push_back(static_cast<wchar_t>(big_endian ? (first << 8) | second : (second << 8) | first));
        }
        break;
      }
    }
    WCHAR folder[MAX_PATH + 1];
    const DWORD n = GetTempPathW(MAX_PATH + 1, folder);
    if (n == 0 || n > MAX_PATH) return std::wstring();
    for (int attempt = 0; attempt < 100; ++attempt) {
      const std::wstring path = std::wstring(folder, n) + L"lw-job-" + std::to_wstring(GetCurrentProcessId()) +
                                L"-" + std::to_wstring(++counter_) + L".ini";
      HANDLE h = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_TEMPORARY, nullptr);
      if (h == INVALID_HANDLE_VALUE) {
        if (GetLastError() == ERROR_FILE_EXISTS) continue;
        return std::wstring();
      }
      std::string out = "\xFF\xFE";
      out.reserve(2 + 2 * text.size());
      for (wchar_t u : text) {
        out.push_back(static_cast<char>(u & 0xFF));
        out.push_back(static_cast<char>((u >> 8) & 0xFF));
      }
      DWORD wrote = 0;
      const bool ok = WriteFile(h, out.data(), static_cast<DWORD>(out.size()), &wrote, nullptr) &&
                      wrote == out.size();
      CloseHandle(h);
      if (ok) return path;
      DeleteFileW(path.c_str());
      return std::wstring();
    }
    return std::wstring();
  }

  std::mutex mutex_;
  std::vector<Entry> entries_;
  unsigned counter_ = 0;
};

// One set of copies for the process, whichever profile object asks, so that
// they are removed when the process ends (the program's own profile object
// lives until then and is never destroyed).
UnicodeCopies& Copies() {
  static UnicodeCopies copies;
  return copies;
}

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
      const std::wstring readable = Copies().Readable(WideFromRun(file));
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
      const std::wstring readable = Copies().Readable(WideFromRun(file));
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
      const std::wstring readable = Copies().Readable(WideFromRun(file));
      const std::wstring wide_section = WideFromRun(section);
      return FromWideList(ReadList<WCHAR>([&](WCHAR* buf, DWORD size) {
        return GetPrivateProfileStringW(wide_section.c_str(), nullptr, L"", buf, size, readable.c_str());
      }));
    }
    return ReadList<char>([&](char* buf, DWORD size) {
      return GetPrivateProfileStringA(section.c_str(), nullptr, "", buf, size, file.c_str());
    });
  }
};

}  // namespace

Profile* NewSystemProfile() { return new Win32Profile; }

}  // namespace lw
