#include "platform/win32/run_text_win32.h"

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/file_text.h"
#include "platform/run_text.h"
#include "platform/system_parts.h"

namespace lw {
namespace {

// The one switch every Windows part reads; a job run sets it once, before
// anything of the job is read.
std::atomic<bool> utf8_run{false};

// A job file bigger than this is no job file; it is judged by its first
// bytes alone.
constexpr DWORD kMaxJudgedBytes = 256u << 20;

class Win32RunText : public RunText {
 public:
  std::string UseTextOfJobFile(const std::string& path) override {
    const bool was_utf8 = Utf8Run();
    const std::wstring wide = WideFromRun(path);
    const std::optional<std::string> bytes = ReadWholeFileW(wide);
    const bool utf8 = bytes && IsUnicodeText(DetectFileText(*bytes));
    SetUtf8Run(utf8);
    // Unchanged text keeps its very bytes (no trip through UTF-16 and back).
    if (utf8 == was_utf8) return path;
    return RunFromWide(wide);
  }

  std::string UseUtf8Text(const std::string& text) override {
    if (Utf8Run()) return text;
    SetUtf8Run(true);
    return NarrowFrom(CP_UTF8, WideFrom(CP_ACP, text));
  }

  bool IsUnicodeRun() override { return Utf8Run(); }

  std::string FromSystemText(const std::string& text) override {
    if (!Utf8Run()) return text;
    return NarrowFrom(CP_UTF8, WideFrom(CP_ACP, text));
  }

  std::string ToUtf8(const std::string& text) override {
    if (Utf8Run()) return text;
    return NarrowFrom(CP_UTF8, WideFrom(CP_ACP, text));
  }

  std::u16string SystemCodePageToUtf16(std::string_view text) override {
    const std::wstring wide = WideFrom(CP_ACP, text);
    return std::u16string(wide.begin(), wide.end());
  }
};

}  // namespace

bool Utf8Run() { return utf8_run.load(std::memory_order_relaxed); }

void SetUtf8Run(bool utf8) { utf8_run.store(utf8, std::memory_order_relaxed); }

std::wstring WideFrom(UINT code_page, std::string_view text) {
  if (text.empty() || text.size() > INT_MAX) return std::wstring();
  const int size = static_cast<int>(text.size());
  const int n = MultiByteToWideChar(code_page, 0, text.data(), size, nullptr, 0);
  if (n <= 0) return std::wstring();
  std::wstring out(static_cast<size_t>(n), L'\0');
  MultiByteToWideChar(code_page, 0, text.data(), size, out.data(), n);
  return out;
}

std::string NarrowFrom(UINT code_page, std::wstring_view text) {
  if (text.empty() || text.size() > INT_MAX) return std::string();
  const int size = static_cast<int>(text.size());
  const int n = WideCharToMultiByte(code_page, 0, text.data(), size, nullptr, 0, nullptr, nullptr);
  if (n <= 0) return std::string();
  std::string out(static_cast<size_t>(n), '\0');
  WideCharToMultiByte(code_page, 0, text.data(), size, out.data(), n, nullptr, nullptr);
  return out;
}

std::wstring WideFromRun(std::string_view text) { return WideFrom(Utf8Run() ? CP_UTF8 : CP_ACP, text); }

std::string RunFromWide(std::wstring_view text) { return NarrowFrom(Utf8Run() ? CP_UTF8 : CP_ACP, text); }

std::optional<std::string> ReadDiskFile(HANDLE h, size_t max_bytes) {
  LARGE_INTEGER size{};
  if (GetFileType(h) != FILE_TYPE_DISK || !GetFileSizeEx(h, &size)) return std::nullopt;
  std::string bytes(static_cast<size_t>(std::min<uint64_t>(max_bytes, static_cast<uint64_t>(size.QuadPart))), '\0');
  size_t got = 0;
  while (got < bytes.size()) {
    DWORD n = 0;
    const DWORD want = static_cast<DWORD>(std::min<size_t>(bytes.size() - got, 1u << 20));
    if (!::ReadFile(h, bytes.data() + got, want, &n, nullptr)) return std::nullopt;
    if (n == 0) break;  // the file shrank meanwhile
    got += n;
  }
  bytes.resize(got);
  return bytes;
}

std::optional<std::string> ReadWholeFileW(const std::wstring& path) {
  HANDLE h = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return std::nullopt;
  std::optional<std::string> result = ReadDiskFile(h, kMaxJudgedBytes);
  CloseHandle(h);
  return result;
}

RunText* NewSystemRunText() { return new Win32RunText; }

}  // namespace lw
