// link_floor.exe: the platform's own cost of a bulk job. Creates the links of
// a list through the shell's link object (IShellLinkA, IPersistFile::Save),
// one object per link, the same setters in the same order as LWBUILD.EXE,
// after making each distinct folder once. No job file, no tokens, no log.
//
//   link_floor [--unicode] LIST
//
// LIST has one line per link, fields separated by tabs:
//   LINKPATH TARGET ARGUMENTS WORKDIR DESCRIPTION ICONPATH ICONINDEX SHOWCMD HOTKEY
// in the ANSI code page; with --unicode, in UTF-8, handed to the link object
// through IShellLinkW, as LWBUILD.EXE does in the run of a Unicode job.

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

std::wstring Wide(UINT code_page, const std::string& text) {
  const int n = MultiByteToWideChar(code_page, 0, text.c_str(), -1, nullptr, 0);
  std::wstring out(n > 0 ? static_cast<size_t>(n) : 1, L'\0');
  if (n > 0) MultiByteToWideChar(code_page, 0, text.c_str(), -1, out.data(), n);
  out.resize(out.size() - 1);
  return out;
}

void MakeFolders(bool unicode, const std::string& folder, std::set<std::string>& made) {
  if (folder.size() < 3 || made.count(folder) != 0) return;
  auto make = [&] {
    return unicode ? CreateDirectoryW(Wide(CP_UTF8, folder).c_str(), nullptr)
                   : CreateDirectoryA(folder.c_str(), nullptr);
  };
  if (!make() && GetLastError() == ERROR_PATH_NOT_FOUND) {
    size_t slash = folder.rfind('\\');
    if (slash != std::string::npos) MakeFolders(unicode, folder.substr(0, slash), made);
    make();
  }
  made.insert(folder);
}

// The setters in LWBUILD.EXE's order; `text` gives a field in the form the
// interface takes.
template <typename Link, typename Text>
void SetFields(Link* link, const std::vector<std::string>& f, Text text) {
  link->SetArguments(text(f[2]).c_str());
  link->SetShowCmd(std::atoi(f[7].c_str()));
  link->SetWorkingDirectory(text(f[3]).c_str());
  link->SetPath(text(f[1]).c_str());
  link->SetDescription(text(f[4]).c_str());
  link->SetHotkey(static_cast<WORD>(std::atoi(f[8].c_str())));
  link->SetIconLocation(text(f[5]).c_str(), std::atoi(f[6].c_str()));
}

HRESULT SaveLink(bool unicode, const std::vector<std::string>& f) {
  IUnknown* object = nullptr;
  HRESULT hr;
  if (unicode) {
    IShellLinkW* link = nullptr;
    hr = CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                          reinterpret_cast<void**>(&link));
    if (FAILED(hr)) return hr;
    SetFields(link, f, [](const std::string& t) { return Wide(CP_UTF8, t); });
    object = link;
  } else {
    IShellLinkA* link = nullptr;
    hr = CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkA,
                          reinterpret_cast<void**>(&link));
    if (FAILED(hr)) return hr;
    SetFields(link, f, [](const std::string& t) -> const std::string& { return t; });
    object = link;
  }
  IPersistFile* file = nullptr;
  hr = object->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file));
  if (SUCCEEDED(hr)) {
    WCHAR wide[MAX_PATH];
    if (MultiByteToWideChar(unicode ? CP_UTF8 : CP_ACP, unicode ? 0 : MB_PRECOMPOSED, f[0].c_str(), -1, wide,
                            MAX_PATH) == 0) {
      hr = E_FAIL;
    } else {
      hr = file->Save(wide, TRUE);
    }
    file->Release();
  }
  object->Release();
  return hr;
}

}  // namespace

int main(int argc, char** argv) {
  const bool unicode = argc == 3 && std::string(argv[1]) == "--unicode";
  if (argc != 2 && !unicode) {
    std::fprintf(stderr, "usage: link_floor [--unicode] LIST\n");
    return 2;
  }
  std::ifstream in(argv[argc - 1], std::ios::binary);
  std::set<std::string> made;
  std::string line;
  int failed = 0;
  CoInitialize(nullptr);
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    std::vector<std::string> f = SplitTabs(line);
    if (f.size() != 9) continue;
    size_t slash = f[0].rfind('\\');
    if (slash != std::string::npos) MakeFolders(unicode, f[0].substr(0, slash), made);
    if (FAILED(SaveLink(unicode, f))) ++failed;
  }
  CoUninitialize();
  if (failed != 0) std::fprintf(stderr, "link_floor: %d links not saved\n", failed);
  return failed == 0 ? 0 : 1;
}
