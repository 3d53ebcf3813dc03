// link_floor.exe: the platform's own cost of a bulk job. Creates the links of
// a list through the shell's link object (IShellLinkA, IPersistFile::Save),
// one object per link, the same setters in the same order as LWBUILD.EXE,
// after making each distinct folder once. No job file, no tokens, no log.
//
//   link_floor LIST
//
// LIST has one line per link, fields separated by tabs:
//   LINKPATH TARGET ARGUMENTS WORKDIR DESCRIPTION ICONPATH ICONINDEX SHOWCMD HOTKEY

#include <windows.h>
#include <objbase.h>
#include <objidl.h>
#include <shlobj.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <set>
#include <string>
#include <vector>

namespace {

std::vector<std::string> SplitTabs(const std::string& line) {
  std::vector<std::string> out;
  size_t start = 0;
  for (;;) {
    size_t tab = line.find('\t', start);
    out.push_back(line.substr(start, tab == std::string::npos ? std::string::npos : tab - start));
    if (tab == std::string::npos) return out;
    start = tab + 1;
  }
}

void MakeFolders(const std::string& folder, std::set<std::string>& made) {
  if (folder.size() < 3 || made.count(folder) != 0) return;
  if (!CreateDirectoryA(folder.c_str(), nullptr) && GetLastError() == ERROR_PATH_NOT_FOUND) {
    size_t slash = folder.rfind('\\');
    if (slash != std::string::npos) MakeFolders(folder.substr(0, slash), made);
    CreateDirectoryA(folder.c_str(), nullptr);
  }
  made.insert(folder);
}

HRESULT SaveLink(const std::vector<std::string>& f) {
  IShellLinkA* link = nullptr;
  HRESULT hr = CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkA,
                                reinterpret_cast<void**>(&link));
  if (FAILED(hr)) return hr;
  link->SetArguments(f[2].c_str());
  link->SetShowCmd(std::atoi(f[7].c_str()));
  link->SetWorkingDirectory(f[3].c_str());
  link->SetPath(f[1].c_str());
  link->SetDescription(f[4].c_str());
  link->SetHotkey(static_cast<WORD>(std::atoi(f[8].c_str())));
  link->SetIconLocation(f[5].c_str(), std::atoi(f[6].c_str()));
  IPersistFile* file = nullptr;
  hr = link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file));
  if (SUCCEEDED(hr)) {
    WCHAR wide[MAX_PATH];
    if (MultiByteToWideChar(CP_ACP, MB_PRECOMPOSED, f[0].c_str(), -1, wide, MAX_PATH) == 0) {
      hr = E_FAIL;
    } else {
      hr = file->Save(wide, TRUE);
    }
    file->Release();
  }
  link->Release();
  return hr;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: link_floor LIST\n");
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  std::set<std::string> made;
  std::string line;
  int failed = 0;
  CoInitialize(nullptr);
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    std::vector<std::string> f = SplitTabs(line);
    if (f.size() != 9) continue;
    size_t slash = f[0].rfind('\\');
    if (slash != std::string::npos) MakeFolders(f[0].substr(0, slash), made);
    if (FAILED(SaveLink(f))) ++failed;
  }
  CoUninitialize();
  if (failed != 0) std::fprintf(stderr, "link_floor: %d links not saved\n", failed);
  return failed == 0 ? 0 : 1;
}
