#include "platform/win32/job_file_state_win32.h"

#include <windows.h>
#include <winternl.h>

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "common/text_codec.h"
#include "ini/file_text.h"
#include "ini/ini_file.h"
#include "ini/ini_layout.h"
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
  return units.size() % 2 == 0 && IsValidUtf16(Utf16FromBytes(units, big_endian));
}

bool UnicodeWhole(FileText text, std::string_view bytes) {
  switch (text) {
    case FileText::kAnsi:
      return false;
    case FileText::kUtf8:
      return true;  // judged valid UTF-8 to be called so
    case FileText::kUtf8Bom:
      return IsValidUtf8(bytes.substr(3));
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

std::optional<FileStamp> StampOf(const std::wstring& path) {
  // NtQueryFullAttributesFile answers the change time too, which the
  // kernel32 calls answer only for an open handle (three calls more, each
  // a trip to the Wine server under Wine); it is looked up in ntdll, which
  // every process has loaded.
  using NtPath = BOOLEAN(NTAPI*)(PCWSTR, PUNICODE_STRING, PCWSTR*, void*);
  using Query = LONG(NTAPI*)(POBJECT_ATTRIBUTES, PFILE_NETWORK_OPEN_INFORMATION);
  using Free = VOID(NTAPI*)(PUNICODE_STRING);
  static const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
  static const auto nt_path = reinterpret_cast<NtPath>(
      reinterpret_cast<void*>(GetProcAddress(ntdll, "RtlDosPathNameToNtPathName_U")));
  static const auto query = reinterpret_cast<Query>(
      reinterpret_cast<void*>(GetProcAddress(ntdll, "NtQueryFullAttributesFile")));
  static const auto free_string = reinterpret_cast<Free>(
      reinterpret_cast<void*>(GetProcAddress(ntdll, "RtlFreeUnicodeString")));
  if (nt_path == nullptr || query == nullptr || free_string == nullptr) return std::nullopt;
  UNICODE_STRING name;
  if (!nt_path(path.c_str(), &name, nullptr, nullptr)) return std::nullopt;
  OBJECT_ATTRIBUTES attributes;
  InitializeObjectAttributes(&attributes, &name, OBJ_CASE_INSENSITIVE, nullptr, nullptr);
  FILE_NETWORK_OPEN_INFORMATION info;
  const LONG status = query(&attributes, &info);
  free_string(&name);
  if (status < 0 || (info.FileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return std::nullopt;
  FileStamp stamp;
  stamp.size = static_cast<uint64_t>(info.EndOfFile.QuadPart);
  stamp.written = info.LastWriteTime.QuadPart;
  stamp.changed = info.ChangeTime.QuadPart;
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

JobFileParse::JobFileParse(std::string bytes)
    : ini(std::move(bytes)),
      text(DetectFileText(ini.raw())),
      layout_plain(IniLayoutIsPlain(ini.text())),
      unicode_whole(UnicodeWhole(text, ini.raw())),
      ascii(Ascii(ini.raw())) {}

std::shared_ptr<const JobFileParse> JobFileParses::Current(const std::wstring& path) {
  std::lock_guard<std::mutex> lock(mutex_);
  const std::optional<FileStamp> stamp = StampOf(path);
  if (!stamp) return nullptr;
  const bool same_file = parse_ && path == path_;
  if (same_file && *stamp == stamp_ && !IsFresh(*stamp)) return parse_;
  // The stamp is taken before the bytes are read: a change in between shows
  // as another stamp next time.
  std::optional<std::string> bytes = ReadWholeFileW(path);
  if (!bytes) return nullptr;
  if (!same_file || *bytes != parse_->ini.raw()) {
    // The old parse goes before the new one is made (unless a section still
    // holds it), so that a big file is not held twice.
    parse_.reset();
    parse_ = std::make_shared<const JobFileParse>(std::move(*bytes));
    path_ = path;
  }
  stamp_ = *stamp;
  return parse_;
}

}  // namespace lw
