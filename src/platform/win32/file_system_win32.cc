#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <optional>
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

// Appends the files under `folder` to `out`. A folder that is a reparse
// point (a junction or symbolic link) is not entered, so no loop is followed.
void AddFilesUnder(const std::string& folder, std::vector<std::string>& out) {
  const bool ends_in_separator = !folder.empty() && (folder.back() == '\\' || folder.back() == '/');
  const std::string prefix = ends_in_separator ? folder : folder + "\\";
  WIN32_FIND_DATAA data;
  UINT previous = SetErrorMode(SEM_FAILCRITICALERRORS);
  HANDLE h = FindFirstFileA((prefix + "*").c_str(), &data);
  SetErrorMode(previous);
  if (h == INVALID_HANDLE_VALUE) return;
  std::vector<std::string> subfolders;
  do {
    const std::string name = data.cFileName;
    if (name == "." || name == "..") continue;
    if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
      if (!(data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)) subfolders.push_back(prefix + name);
    } else {
      out.push_back(prefix + name);
    }
  } while (FindNextFileA(h, &data));
  FindClose(h);
  for (const std::string& sub : subfolders) AddFilesUnder(sub, out);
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

  std::optional<std::string> ReadFileBytes(const std::string& path, size_t max_bytes) override {
    HANDLE h = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                           OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return std::nullopt;
    std::optional<std::string> result;
    LARGE_INTEGER size{};
    // Only a disk file: a device or pipe at a link's path is no link.
    if (GetFileType(h) == FILE_TYPE_DISK && GetFileSizeEx(h, &size)) {
      std::string bytes(std::min<uint64_t>(max_bytes, static_cast<uint64_t>(size.QuadPart)), '\0');
      size_t got = 0;
      bool ok = true;
      while (ok && got < bytes.size()) {
        DWORD n = 0;
        const DWORD want = static_cast<DWORD>(std::min<size_t>(bytes.size() - got, 1u << 20));
        ok = ::ReadFile(h, bytes.data() + got, want, &n, nullptr) != 0;
        if (ok && n == 0) break;  // the file shrank meanwhile
        got += n;
      }
      if (ok) {
        bytes.resize(got);
        result = std::move(bytes);
      }
    }
    CloseHandle(h);
    return result;
  }

  int32_t RemoveFile(const std::string& path) override {
    if (DeleteFileA(path.c_str())) return 0;
    return static_cast<int32_t>(HRESULT_FROM_WIN32(GetLastError()));
  }

  std::vector<std::string> FilesUnder(const std::string& folder) override {
    std::vector<std::string> files;
    std::string root = folder;
    while (root.size() > 3 && (root.back() == '\\' || root.back() == '/')) root.pop_back();
    AddFilesUnder(root, files);
    return files;
  }

  bool IsOnLocalFixedDrive(const std::string& path) override {
    if (path.size() < 3 || path[1] != ':' || (path[2] != '\\' && path[2] != '/')) return false;
    const char letter = path[0];
    if (!((letter >= 'A' && letter <= 'Z') || (letter >= 'a' && letter <= 'z'))) return false;
    const char root[4] = {letter, ':', '\\', '\0'};
    // No "insert a disk" dialog while asking.
    UINT previous = SetErrorMode(SEM_FAILCRITICALERRORS);
    const bool fixed = GetDriveTypeA(root) == DRIVE_FIXED;
    SetErrorMode(previous);
    return fixed;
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
