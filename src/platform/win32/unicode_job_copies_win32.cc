#include "platform/win32/unicode_job_copies_win32.h"

#include <windows.h>

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/file_text.h"
#include "platform/win32/run_text_win32.h"

namespace lw {
namespace {

// How long after a write a file counts as fresh, in the 100 ns units of a
// FILETIME: a second write within it may leave the time of last write as
// it was (FAT keeps it in steps of two seconds). Wine's profile code re-reads
// a file as recent as this on every call for the same reason.
constexpr int64_t kFreshTicks = 21'000'000;

uint64_t Ticks(const FILETIME& t) { return (uint64_t{t.dwHighDateTime} << 32) | t.dwLowDateTime; }

bool Fresh(const FILETIME& written) {
  FILETIME now;
  GetSystemTimeAsFileTime(&now);
  const int64_t age = static_cast<int64_t>(Ticks(now) - Ticks(written));
  return age <= kFreshTicks && age >= -kFreshTicks;
}

class UnicodeCopies {
 public:
  ~UnicodeCopies() {
    for (const Entry& e : entries_) {
      if (!e.copy.empty()) DeleteFileW(e.copy.c_str());
    }
  }

  std::wstring Readable(const std::wstring& file) {
    const bool full = (file.size() >= 3 && file[1] == L':' && (file[2] == L'\\' || file[2] == L'/')) ||
                      file.rfind(L"\\\\", 0) == 0;
    if (!full) return file;
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExW(file.c_str(), GetFileExInfoStandard, &data)) return file;
    const uint64_t size = (uint64_t{data.nFileSizeHigh} << 32) | data.nFileSizeLow;
    const uint64_t written = Ticks(data.ftLastWriteTime);
    const bool fresh = Fresh(data.ftLastWriteTime);

    std::lock_guard<std::mutex> lock(mutex_);
    Entry* entry = nullptr;
    for (Entry& e : entries_) {
      if (e.file == file) entry = &e;
    }
    const bool same_stamp = entry != nullptr && entry->size == size && entry->written == written;
    if (same_stamp && !fresh) return entry->copy.empty() ? file : entry->copy;
    std::optional<std::string> bytes = ReadWholeFileW(file);
    if (entry != nullptr && bytes && *bytes == entry->bytes) {
      // Touched, or still fresh, but the same text: the copy stands.
      entry->size = size;
      entry->written = written;
      return entry->copy.empty() ? file : entry->copy;
    }
    if (entry == nullptr) {
      entries_.push_back(Entry{file, 0, 0, std::string(), L""});
      entry = &entries_.back();
    }
    if (!entry->copy.empty()) DeleteFileW(entry->copy.c_str());
    entry->copy.clear();
    entry->bytes.clear();
    entry->size = size;
    entry->written = written;
    if (bytes) {
      entry->copy = MakeCopy(*bytes);
      entry->bytes = std::move(*bytes);
    }
    return entry->copy.empty() ? file : entry->copy;
  }

 private:
  struct Entry {
    std::wstring file;
    uint64_t size;
    uint64_t written;
    std::string bytes;  // the file's content the copy was made from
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

}  // namespace

std::wstring UnicodeReadableJobFile(const std::wstring& file) { return Copies().Readable(file); }

}  // namespace lw
