// shell_object_probe.exe: what the shell makes of a link to a shell object
// ("::{CLSID}"), for the end-to-end tests of such links under Wine.
//
//   shell_object_probe load FILE [FILE ...]
//     file: FILE                  as given
//     load: 0x00000000            IPersistFile::Load's HRESULT (nothing else follows on failure)
//     idlist: 0x00000000          IShellLinkW::GetIDList's HRESULT (S_FALSE: none)
//     items: 1                    the ID list's items
//     item: 14001F50E04FD020...   each item's bytes in hex, its size included
//     parsing_name: ::{...}       SHGetNameFromIDList(SIGDN_DESKTOPABSOLUTEPARSING)
//     display_name: ...           SHGetNameFromIDList(SIGDN_NORMALDISPLAY), UTF-8
//     path_result: 0              SHGetPathFromIDListW: 1 when the list names a file-system path
//     path: ...                   that path (empty for a shell object)
//     link_path_result: 0x...     IShellLinkW::GetPath's HRESULT (S_FALSE: no path)
//   shell_object_probe parse NAME
//     parse: 0x00000000           SHParseDisplayName's HRESULT
//     items: 1, item: ...         as above
//     parsing_name:, display_name:
//
// The shell's own answers, so that a test can show that a link resolves to
// the object and compare the item our encoder writes with the shell's.

#include <windows.h>
#include <objidl.h>
#include <shlobj.h>

#include <cstdio>
#include <string>

namespace {

std::string Utf8(const WCHAR* s) {
  int n = WideCharToMultiByte(CP_UTF8, 0, s, -1, nullptr, 0, nullptr, nullptr);
  std::string out(n > 0 ? n - 1 : 0, '\0');
  if (n > 1) WideCharToMultiByte(CP_UTF8, 0, s, -1, out.data(), n, nullptr, nullptr);
  return out;
}

std::wstring Wide(const char* s) {
  int n = MultiByteToWideChar(CP_ACP, 0, s, -1, nullptr, 0);
  std::wstring out(n > 0 ? n - 1 : 0, L'\0');
  if (n > 1) MultiByteToWideChar(CP_ACP, 0, s, -1, out.data(), n);
  return out;
}

void Hex(const char* field, HRESULT hr) { printf("%s: 0x%08lX\n", field, static_cast<unsigned long>(hr)); }

void Name(PCIDLIST_ABSOLUTE pidl, SIGDN kind, const char* field) {
  PWSTR name = nullptr;
  HRESULT hr = SHGetNameFromIDList(pidl, kind, &name);
  printf("%s: %s\n", field, SUCCEEDED(hr) && name ? Utf8(name).c_str() : "");
  CoTaskMemFree(name);
}

void ReportIdList(PCIDLIST_ABSOLUTE pidl) {
  int items = 0;
  for (const SHITEMID* item = &pidl->mkid; item->cb != 0;
       item = reinterpret_cast<const SHITEMID*>(reinterpret_cast<const BYTE*>(item) + item->cb)) {
    ++items;
  }
  printf("items: %d\n", items);
  for (const SHITEMID* item = &pidl->mkid; item->cb != 0;
       item = reinterpret_cast<const SHITEMID*>(reinterpret_cast<const BYTE*>(item) + item->cb)) {
    std::string hex;
    const BYTE* bytes = reinterpret_cast<const BYTE*>(item);
    for (USHORT k = 0; k < item->cb; ++k) {
      char buf[4];
      snprintf(buf, sizeof buf, "%02X", bytes[k]);
      hex += buf;
    }
    printf("item: %s\n", hex.c_str());
  }
  Name(pidl, SIGDN_DESKTOPABSOLUTEPARSING, "parsing_name");
  Name(pidl, SIGDN_NORMALDISPLAY, "display_name");
}

int Load(const char* file) {
  printf("file: %s\n", file);
  IShellLinkW* link = nullptr;
  HRESULT hr = CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                                reinterpret_cast<void**>(&link));
  if (FAILED(hr)) {
    Hex("load", hr);
    return 1;
  }
  IPersistFile* persist = nullptr;
  hr = link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&persist));
  if (SUCCEEDED(hr)) {
    hr = persist->Load(Wide(file).c_str(), STGM_READ);
    persist->Release();
  }
  Hex("load", hr);
  if (FAILED(hr)) {
    link->Release();
    return 1;
  }
  PIDLIST_ABSOLUTE pidl = nullptr;
  hr = link->GetIDList(&pidl);
  Hex("idlist", hr);
  if (hr == S_OK && pidl != nullptr) {
    ReportIdList(pidl);
    WCHAR path[MAX_PATH] = {0};
    printf("path_result: %d\n", SHGetPathFromIDListW(pidl, path) ? 1 : 0);
    printf("path: %s\n", Utf8(path).c_str());
    CoTaskMemFree(pidl);
  }
  WCHAR link_path[MAX_PATH] = {0};
  Hex("link_path_result", link->GetPath(link_path, MAX_PATH, nullptr, 0));
  link->Release();
  return 0;
}

int Parse(const char* name) {
  PIDLIST_ABSOLUTE pidl = nullptr;
  HRESULT hr = SHParseDisplayName(Wide(name).c_str(), nullptr, &pidl, 0, nullptr);
  Hex("parse", hr);
  if (SUCCEEDED(hr) && pidl != nullptr) ReportIdList(pidl);
  CoTaskMemFree(pidl);
  return SUCCEEDED(hr) ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    fprintf(stderr, "usage: shell_object_probe load FILE... | parse NAME\n");
    return 2;
  }
  CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  int failures = 0;
  const std::string mode = argv[1];
  for (int i = 2; i < argc; ++i) failures += mode == "parse" ? Parse(argv[i]) : Load(argv[i]);
  fflush(stdout);
  CoUninitialize();
  return failures == 0 ? 0 : 1;
}
