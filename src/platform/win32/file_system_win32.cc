#include <windows.h>

#include <string>
#include <vector>

#include "platform/file_system.h"
#include "platform/system_parts.h"

namespace lw {
namespace {

std::string LastErrorMessage() {
  DWORD code = GetLastError();
  char* text = nullptr;
  DWORD n = FormatMessageA(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, code, 0, reinterpret_cast<char*>(&text), 0, nullptr);
  std::string msg = n && text ? std::string(text, n) : "System error " + std::to_string(code);
  if (text) LocalFree(text);
  while (!msg.empty() && (msg.back() == '\n' || msg.back() == '\r' || msg.back() == ' ' ||
                          msg.back() == '.')) {
    msg.pop_back();
  }
  return msg;
}

class Win32FileSystem : public FileSystem {
 public:
  bool EntryExists(const std::string& pattern) override {
    // No "insert a disk" dialog for a drive without a medium: such a path
    // simply does not exist. The previous mode comes back on every path.
    UINT previous = SetErrorMode(SEM_FAILCRITICALERRORS);
    WIN32_FIND_DATAA data;
    HANDLE h = FindFirstFileA(pattern.c_str(), &data);
    bool found = h != INVALID_HANDLE_VALUE;
    if (found) FindClose(h);
    SetErrorMode(previous);
    return found;
  }

  bool FolderExists(const std::string& path) override {
    DWORD attrs = GetFileAttributesA(path.c_str());
    return attrs != INVALID_FILE_ATTRIBUTES && (attrs & FILE_ATTRIBUTE_DIRECTORY);
  }

  bool FileExists(const std::string& path) override {
    DWORD attrs = GetFileAttributesA(path.c_str());
    return attrs != INVALID_FILE_ATTRIBUTES && !(attrs & FILE_ATTRIBUTE_DIRECTORY);
  }

  bool MakeFolder(const std::string& path) override {
    return CreateDirectoryA(path.c_str(), nullptr) != 0;
  }

  AppendResult AppendToFile(const std::string& path, const std::string& bytes) override {
    // Others may read the file while the line is written, not write it.
    // Write access (not only append) so that a line the disk cannot take
    // whole is cut off again: a torn line would run into the next one.
    HANDLE h = CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
      DWORD err = GetLastError();
      return err == ERROR_SHARING_VIOLATION || err == ERROR_LOCK_VIOLATION ? AppendResult::kBusy
                                                                           : AppendResult::kFailed;
    }
    // No other writer can have the file open (no write sharing), so the end
    // found here stays the end until the handle is closed.
    LARGE_INTEGER end{};
    bool ok = SetFilePointerEx(h, LARGE_INTEGER{}, &end, FILE_END) != 0;
    DWORD written = 0;
    ok = ok && WriteFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
         written == bytes.size();
    if (!ok && written > 0 && SetFilePointerEx(h, end, nullptr, FILE_BEGIN)) SetEndOfFile(h);
    if (!CloseHandle(h)) ok = false;
    return ok ? AppendResult::kOk : AppendResult::kFailed;
  }

  std::string WriteWholeFile(const std::string& path, const std::string& bytes) override {
    HANDLE h = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return LastErrorMessage();
    DWORD written = 0;
    bool ok = WriteFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
              written == bytes.size();
    std::string msg = ok ? std::string() : LastErrorMessage();
    if (!CloseHandle(h) && ok) msg = LastErrorMessage();
    return msg;
  }

  std::string FullPath(const std::string& path) override {
    DWORD n = GetFullPathNameA(path.c_str(), 0, nullptr, nullptr);
    if (n == 0) return path;
    std::vector<char> buf(n + 1);
    DWORD m = GetFullPathNameA(path.c_str(), static_cast<DWORD>(buf.size()), buf.data(), nullptr);
    if (m == 0 || m >= buf.size()) return path;
    return std::string(buf.data(), m);
  }

  std::string ProgramPath() override {
    std::vector<char> buf(MAX_PATH + 1);
    for (;;) {
      DWORD n = GetModuleFileNameA(nullptr, buf.data(), static_cast<DWORD>(buf.size()));
      if (n == 0) return std::string();
      if (n < buf.size()) return std::string(buf.data(), n);
      buf.resize(buf.size() * 2);
    }
  }

  std::string CurrentFolder() override {
    DWORD n = GetCurrentDirectoryA(0, nullptr);
    if (n == 0) return std::string();
    std::vector<char> buf(n + 1);
    DWORD m = GetCurrentDirectoryA(static_cast<DWORD>(buf.size()), buf.data());
    return m == 0 || m >= buf.size() ? std::string() : std::string(buf.data(), m);
  }

  // Paths are used as the job wrote them: "\" and "/" both separate folders
  // here, and the bytes are in the code page the file system expects.
  std::string SystemPathForm(const std::string& path) override { return path; }
};

}  // namespace

FileSystem* NewSystemFileSystem() { return new Win32FileSystem; }

}  // namespace lw
