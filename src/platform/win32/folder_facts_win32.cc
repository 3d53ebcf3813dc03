// The special folders from the shell and the system, through the ANSI calls.
#include <windows.h>
#include <shlobj.h>

#include <string>

#include "platform/folder_facts.h"
#include "platform/system_parts.h"
#include "platform/win32/ansi_text_win32.h"

namespace lw {
namespace {

class Win32FolderFacts : public FolderFacts {
 public:
  std::string ShellFolderPath(int csidl) override {
    // SHGetSpecialFolderLocation with the plain CSIDL, without the create
    // flag, then SHGetPathFromIDListA into MAX_PATH characters.
    LPITEMIDLIST list = nullptr;
    if (FAILED(SHGetSpecialFolderLocation(nullptr, csidl, &list)) || !list) return std::string();
    char buffer[MAX_PATH] = {};
    std::string path;
    if (SHGetPathFromIDListA(list, buffer)) path = CutAtZero(buffer, sizeof buffer);
    // The item ID list goes back through the shell's allocator, when it says
    // the list is its own.
    IMalloc* allocator = nullptr;
    if (SUCCEEDED(SHGetMalloc(&allocator)) && allocator) {
      if (allocator->DidAlloc(list) == 1) allocator->Free(list);
      allocator->Release();
    }
    return path;
  }

  std::string WindowsFolder() override {
    return SizedText([](char* b, UINT n) { return GetWindowsDirectoryA(b, n); });
  }

  std::string SystemFolder() override {
    return SizedText([](char* b, UINT n) { return GetSystemDirectoryA(b, n); });
  }

  std::string TempFolder() override {
    return SizedText([](char* b, UINT n) { return static_cast<UINT>(GetTempPathA(n, b)); });
  }
};

}  // namespace

FolderFacts* NewSystemFolderFacts() { return new Win32FolderFacts; }

}  // namespace lw
