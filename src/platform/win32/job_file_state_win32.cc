#include "platform/win32/job_file_state_win32.h"

#include <windows.h>

#include <cstdint>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "lnk/text_codec.h"
#include "platform/file_text.h"
#include "platform/ini_file.h"
#include "platform/ini_layout.h"
#include "platform/win32/run_text_win32.h"

namespace lw {
namespace {

// The coarsest time stamp tick, in FILETIME units (100 ns): FAT's two
// seconds, and a little.
constexpr int64_t kFreshTicks = 21'000'000;

int64_t Ticks(const FILETIME& t) {
  return static_cast<int64_t>((uint64_t{t.dwHighDateTime} << 32) | t.dwLowDateTime);
}

// UTF-16 (after its byte order mark, if it has one) of whole characters: an even count of
// bytes, every surrogate in a pair.
bool WholeUtf16(std::string_view units, bool big_endian) {
  if (units.size() % 2 != 0) return false;
  auto unit = [&](size_t i) -> unsigned {
    const unsigned a = static_cast<unsigned char>(units[2 * i]);
    const unsigned b = static_cast<unsigned char>(units[2 * i + 1]);
    return big_endian ? (a << 8 | b) : (b << 8 | a);
  };
  const size_t n = units.size() / 2;
  for (size_t i = 0; i < n; ++i) {
    const unsigned u = unit(i);
    if (u >= 0xDC00 && u <= 0xDFFF) return false;
    if (u >= 0xD800 && u <= 0xDBFF) {
      if (i + 1 == n || unit(i + 1) < 0xDC00 || unit(i + 1) > 0xDFFF) return false;
      ++i;
    }
  }
  return true;
}

bool UnicodeWhole(FileText text, std::string_view bytes) {
  switch (text) {
    case FileText::kAnsi:
      return false;
    case FileText::kUtf8:
      return true;  // judged valid UTF-8 to be called so
    case FileText::kUtf8Bom:
      return lnk::IsValidUtf8(bytes.substr(3));
    case FileText::kUtf16Le:
      return WholeUtf16(bytes.substr(2), false);
    case FileText::kUtf16Be:
      return WholeUtf16(bytes.substr(2), true);
    case FileText::kUtf16LeNoMark:
      return WholeUtf16(bytes, false);
    case FileText::kUtf16BeNoMark:
      return WholeUtf16(bytes, true);
  }
  return false;
}

bool Ascii(std::string_view bytes) {
  for (char c : bytes) {
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  }
  return true;
}

}  // namespace

bool IsFullJobPath(const std::wstring& path) {
  return (path.size() >= 3 && path[1] == L':' && (path[2] == L'\\' || path[2] == L'/')) ||
         path.rfind(L"\\\\", 0) == 0;
}

std::optional<FileStamp> StampOf(HANDLE h) {
  BY_HANDLE_FILE_INFORMATION info;
  FILE_BASIC_INFO basic;
  if (GetFileType(h) != FILE_TYPE_DISK || !GetFileInformationByHandle(h, &info) ||
      (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ||
      !GetFileInformationByHandleEx(h, FileBasicInfo, &basic, sizeof basic)) {
    return std::nullopt;
  }
  FileStamp stamp;
  stamp.volume = info.dwVolumeSerialNumber;
  stamp.index = (uint64_t{info.nFileIndexHigh} << 32) | info.nFileIndexLow;
  stamp.size = (uint64_t{info.nFileSizeHigh} << 32) | info.nFileSizeLow;
  stamp.written = Ticks(info.ftLastWriteTime);
  stamp.changed = basic.ChangeTime.QuadPart;
  return stamp;
}

bool IsFresh(const FileStamp& stamp) {
  FILETIME now;
  GetSystemTimeAsFileTime(&now);
  // A time in the future (a skewed clock) is no fresher than one long
  // past: the next write stamps the current time, which differs from it.
  for (int64_t t : {stamp.written, stamp.changed}) {
    const int64_t age = Ticks(now) - t;
    if (age <= kFreshTicks && age >= -kFreshTicks) return true;
  }
  return false;
}

std::optional<OpenedFile> OpenJobFile(const std::wstring& path) {
  HANDLE h = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                         nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return std::nullopt;
  const std::optional<FileStamp> stamp = StampOf(h);
  if (!stamp) {
    CloseHandle(h);
    return std::nullopt;
  }
  return OpenedFile{h, *stamp};
}

JobFileParse::JobFileParse(std::string bytes)
    : ini(std::move(bytes)),
      text(DetectFileText(ini.raw())),
      layout_plain(IniLayoutIsPlain(ini.text())),
      unicode_whole(UnicodeWhole(text, ini.raw())),
      ascii(Ascii(ini.raw())) {}

std::shared_ptr<const JobFileParse> CurrentJobFileParse(const std::wstring& path) {
  static std::mutex mutex;
  static std::wstring cached_path;
  static FileStamp cached_stamp;
  static std::shared_ptr<const JobFileParse> cached;
  std::lock_guard<std::mutex> lock(mutex);
  const std::optional<OpenedFile> file = OpenJobFile(path);
  if (!file) return nullptr;
  const bool same_file = cached && path == cached_path;
  if (same_file && file->stamp == cached_stamp && !IsFresh(file->stamp)) {
    CloseHandle(file->handle);
    return cached;
  }
  std::optional<std::string> bytes = ReadDiskFile(file->handle, std::numeric_limits<uint32_t>::max() - 1);
  CloseHandle(file->handle);
  if (!bytes) return nullptr;
  if (!same_file || *bytes != cached->ini.raw()) {
    // The old parse goes before the new one is made (unless a section still
    // holds it), so that a big file is not held twice.
    cached.reset();
    cached = std::make_shared<const JobFileParse>(std::move(*bytes));
    cached_path = path;
  }
  cached_stamp = file->stamp;
  return cached;
}

}  // namespace lw
