#include "platform/win32/unicode_job_copies_win32.h"

#include <windows.h>

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/text_codec.h"
#include "ini/file_text.h"
#include "platform/win32/job_file_state_win32.h"
#include "platform/win32/run_text_win32.h"

namespace lw {
namespace {

class UnicodeCopies {
 public:
  ~UnicodeCopies() {
    for (const Entry& e : entries_) {
      if (!e.copy.empty()) DeleteFileW(e.copy.c_str());
    }
  }

  std::wstring Readable(const std::wstring& file) {
    if (!IsFullJobPath(file)) return file;
    const std::optional<FileStamp> stamp = StampOf(file);
    if (!stamp) return file;

    std::lock_guard<std::mutex> lock(mutex_);
    Entry* entry = nullptr;
    for (Entry& e : entries_) {
      if (e.file == file) entry = &e;
    }
    if (entry != nullptr && entry->stamp == *stamp && !IsFresh(*stamp)) {
      return entry->copy.empty() ? file : entry->copy;
    }
    std::optional<std::string> bytes = ReadWholeFileW(file);
    if (entry != nullptr && bytes && *bytes == entry->bytes) {
      // Touched, or still fresh, but the same text: the copy stands.
      entry->stamp = *stamp;
      return entry->copy.empty() ? file : entry->copy;
    }
    if (entry == nullptr) {
      entries_.push_back(Entry{file, FileStamp{}, std::string(), L""});
      entry = &entries_.back();
    }
    if (!entry->copy.empty()) DeleteFileW(entry->copy.c_str());
    entry->copy.clear();
    entry->bytes.clear();
    entry->stamp = *stamp;
    if (bytes) {
      entry->copy = MakeCopy(*bytes);
      entry->bytes = std::move(*bytes);
    }
    return entry->copy.empty() ? file : entry->copy;
  }

 private:
  struct Entry {
    std::wstring file;
    FileStamp stamp;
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
        const std::u16string units = Utf16FromBytes(std::string_view(bytes).substr(start), big_endian);
        text.assign(units.begin(), units.end());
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
      const std::string out = "\xFF\xFE" + Utf16LeBytes(std::u16string(text.begin(), text.end()));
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
