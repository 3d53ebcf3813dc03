// lnk_load.exe: loads shell link files through the shell's own link object
// (IPersistFile::Load) and prints what it reports, for the cross checks of
// our encoder under Wine.
//
//   lnk_load [--wide] FILE [FILE ...]
//
// For each file, in the "field: value" format of tests/tools/lnkdump.cc:
//   file: FILE.lnk
//   load: 0x00000000          IPersistFile::Load's HRESULT (nothing else follows on failure)
//   path_result: 0x00000000   GetPath's HRESULT (S_FALSE when it has no path)
//   path: ...                 GetPath
//   arguments: ...            GetArguments
//   working_directory: ...    GetWorkingDirectory
//   description: ...          GetDescription
//   icon_location: ...        GetIconLocation, path
//   icon_index: 0             GetIconLocation, index
//   hotkey: 0x0641            GetHotkey
//   show_command: 1           GetShowCmd
//   idlist_path: ...          with --wide: SHGetPathFromIDListW of GetIDList
//                             (the target as the ID list's names give it)
//   data_flags_result: 0x00000000   IShellLinkDataList::GetFlags's HRESULT
//   data_flags: 0x00002083          its flags (RunAsUser is 0x2000)
//   property_store: 0x00000000      QueryInterface(IPropertyStore)'s HRESULT; then
//   app_user_model_id_result: ...   IPropertyStore::GetValue's HRESULT for
//   app_user_model_id: ...          System.AppUserModel.ID, and the text when VT_LPWSTR
//   prevent_pinning_result: ...     the same for System.AppUserModel.PreventPinning,
//   prevent_pinning: 1              printed when VT_BOOL
// Text is what IShellLinkA returns (bytes in the ANSI code page); with --wide
// the same getters of IShellLinkW, printed as UTF-8 (the "file:" line too).
// A control character in a value prints as \xNN. The files are opened by
// their names in UTF-16 as the command line has them, so a name beyond the
// ANSI code page is found.
//
// A FILE ending in ".url" is loaded by the shell's internet shortcut object
// instead (IPersistFile::Load, IUniformResourceLocatorW, IPropertySetStorage):
//   file: FILE.url
//   load: 0x00000000
//   url_result: 0x00000000    GetURL's HRESULT
//   url: ...                  the URL, UTF-8
//   icon_result: 0x00000000   ReadMultiple's HRESULT for the icon properties
//   icon_file: ...            PID_IS_ICONFILE, UTF-8 (when VT_LPWSTR)
//   icon_index: 3             PID_IS_ICONINDEX (when VT_I4 or VT_I2)

#include <windows.h>
#include <shellapi.h>
#include <objidl.h>
#include <propidl.h>
#include <propsys.h>
#include <shlobj.h>
// After the COM headers, whose interface macros it uses.
#include <intshcut.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr int kBuf = 70000;  // more than a link's 16-bit string counts

std::string Escape(const std::string& s) {
  std::string out;
  for (char ch : s) {
    unsigned char c = static_cast<unsigned char>(ch);
    if (c < 0x20 || c == 0x7F) {
      char buf[8];
      snprintf(buf, sizeof buf, "\\x%02X", c);
      out += buf;
    } else {
      out.push_back(ch);
    }
  }
  return out;
}

void Line(const char* field, const std::string& value) { printf("%s: %s\n", field, Escape(value).c_str()); }
void Hex(const char* field, unsigned v, int width) {
  char buf[32];
  snprintf(buf, sizeof buf, "0x%0*X", width, v);
  Line(field, buf);
}

std::string Utf8(const WCHAR* s) {
  int n = WideCharToMultiByte(CP_UTF8, 0, s, -1, nullptr, 0, nullptr, nullptr);
  std::string out(n > 0 ? n - 1 : 0, '\0');
  if (n > 1) WideCharToMultiByte(CP_UTF8, 0, s, -1, out.data(), n, nullptr, nullptr);
  return out;
}

template <typename Link, typename Char>
void Report(Link* link, std::vector<Char>& buf, std::string (*text)(const Char*)) {
  buf.assign(kBuf, 0);
  HRESULT hr = link->GetPath(buf.data(), kBuf - 1, nullptr, 0);
  Hex("path_result", static_cast<unsigned>(hr), 8);
  Line("path", text(buf.data()));
  buf.assign(kBuf, 0);
  link->GetArguments(buf.data(), kBuf - 1);
  Line("arguments", text(buf.data()));
  buf.assign(kBuf, 0);
  link->GetWorkingDirectory(buf.data(), kBuf - 1);
  Line("working_directory", text(buf.data()));
  buf.assign(kBuf, 0);
  link->GetDescription(buf.data(), kBuf - 1);
  Line("description", text(buf.data()));
  buf.assign(kBuf, 0);
  int index = 0;
  link->GetIconLocation(buf.data(), kBuf - 1, &index);
  Line("icon_location", text(buf.data()));
  Line("icon_index", std::to_string(index));
  WORD hotkey = 0;
  link->GetHotkey(&hotkey);
  Hex("hotkey", hotkey, 4);
  int show = 0;
  link->GetShowCmd(&show);
  Line("show_command", std::to_string(show));
}

void ReportIdList(IShellLinkW* link) {
  LPITEMIDLIST pidl = nullptr;
  WCHAR path[MAX_PATH * 4] = {0};
  if (link->GetIDList(&pidl) == S_OK && pidl != nullptr) {
    SHGetPathFromIDListW(pidl, path);
    CoTaskMemFree(pidl);
  }
  Line("idlist_path", Utf8(path));
}

std::string AnsiText(const char* s) { return s; }
std::string WideText(const WCHAR* s) { return Utf8(s); }

// What the link object says of the properties IShellLinkA has no getter for.
void ReportBeyond(IUnknown* object) {
  IShellLinkDataList* data = nullptr;
  HRESULT hr = object->QueryInterface(IID_IShellLinkDataList, reinterpret_cast<void**>(&data));
  DWORD flags = 0;
  if (SUCCEEDED(hr)) {
    hr = data->GetFlags(&flags);
    data->Release();
  }
  Hex("data_flags_result", static_cast<unsigned>(hr), 8);
  Hex("data_flags", flags, 8);

  IPropertyStore* store = nullptr;
  hr = object->QueryInterface(IID_IPropertyStore, reinterpret_cast<void**>(&store));
  Hex("property_store", static_cast<unsigned>(hr), 8);
  if (FAILED(hr)) return;
  const PROPERTYKEY id = {{0x9F4C2855, 0x9F79, 0x4B39, {0xA8, 0xD0, 0xE1, 0xD4, 0x2D, 0xE1, 0xD5, 0xF3}}, 5};
  const PROPERTYKEY pin = {{0x9F4C2855, 0x9F79, 0x4B39, {0xA8, 0xD0, 0xE1, 0xD4, 0x2D, 0xE1, 0xD5, 0xF3}}, 9};
  PROPVARIANT value;
  PropVariantInit(&value);
  hr = store->GetValue(id, &value);
  Hex("app_user_model_id_result", static_cast<unsigned>(hr), 8);
  if (SUCCEEDED(hr) && value.vt == VT_LPWSTR) Line("app_user_model_id", Utf8(value.pwszVal));
  PropVariantClear(&value);
  hr = store->GetValue(pin, &value);
  Hex("prevent_pinning_result", static_cast<unsigned>(hr), 8);
  if (SUCCEEDED(hr) && value.vt == VT_BOOL) Line("prevent_pinning", value.boolVal ? "1" : "0");
  PropVariantClear(&value);
  store->Release();
}

// {FBF23B40-E3F0-101B-8488-00AA003E56F8} and {CABB0DA0-DA57-11CF-9974-0020AFD79762}.
const CLSID kInternetShortcut = {0xFBF23B40, 0xE3F0, 0x101B, {0x84, 0x88, 0x00, 0xAA, 0x00, 0x3E, 0x56, 0xF8}};
const IID kUniformResourceLocatorW = {0xCABB0DA0, 0xDA57, 0x11CF, {0x99, 0x74, 0x00, 0x20, 0xAF, 0xD7, 0x97, 0x62}};
const FMTID kIntshcutFormat = {0x000214A0, 0, 0, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};

bool EndsWithUrl(const std::string& path) {
  if (path.size() < 4) return false;
  std::string end = path.substr(path.size() - 4);
  for (char& c : end) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
  return end == ".url";
}

int LoadInternetShortcut(const WCHAR* path) {
  IUniformResourceLocatorW* locator = nullptr;
  HRESULT hr = CoCreateInstance(kInternetShortcut, nullptr, CLSCTX_INPROC_SERVER, kUniformResourceLocatorW,
                                reinterpret_cast<void**>(&locator));
  if (SUCCEEDED(hr)) {
    IPersistFile* file = nullptr;
    hr = locator->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file));
    if (SUCCEEDED(hr)) {
      hr = file->Load(path, STGM_READ);
      file->Release();
    }
  }
  Hex("load", static_cast<unsigned>(hr), 8);
  if (FAILED(hr)) {
    if (locator) locator->Release();
    return 1;
  }
  WCHAR* url = nullptr;
  hr = locator->GetURL(&url);
  Hex("url_result", static_cast<unsigned>(hr), 8);
  Line("url", url ? Utf8(url) : "");
  if (url) CoTaskMemFree(url);
  IPropertySetStorage* sets = nullptr;
  IPropertyStorage* props = nullptr;
  hr = locator->QueryInterface(IID_IPropertySetStorage, reinterpret_cast<void**>(&sets));
  if (SUCCEEDED(hr)) hr = sets->Open(kIntshcutFormat, STGM_READ | STGM_SHARE_EXCLUSIVE, &props);
  PROPSPEC spec[2];
  PROPVARIANT values[2];
  spec[0].ulKind = spec[1].ulKind = PRSPEC_PROPID;
  spec[0].propid = PID_IS_ICONFILE;
  spec[1].propid = PID_IS_ICONINDEX;
  PropVariantInit(&values[0]);
  PropVariantInit(&values[1]);
  if (SUCCEEDED(hr)) hr = props->ReadMultiple(2, spec, values);
  Hex("icon_result", static_cast<unsigned>(hr), 8);
  if (SUCCEEDED(hr)) {
    if (values[0].vt == VT_LPWSTR) Line("icon_file", Utf8(values[0].pwszVal));
    if (values[1].vt == VT_I4) Line("icon_index", std::to_string(values[1].lVal));
    if (values[1].vt == VT_I2) Line("icon_index", std::to_string(values[1].iVal));
  }
  PropVariantClear(&values[0]);
  PropVariantClear(&values[1]);
  if (props) props->Release();
  if (sets) sets->Release();
  locator->Release();
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  bool wide = argc > 1 && std::string(argv[1]) == "--wide";
  int first = wide ? 2 : 1;
  if (argc <= first) {
    fprintf(stderr, "usage: lnk_load [--wide] FILE.lnk [FILE.lnk ...]\n");
    return 2;
  }
  int wide_count = 0;
  LPWSTR* wide_args = CommandLineToArgvW(GetCommandLineW(), &wide_count);
  if (wide_args == nullptr || wide_count != argc) {
    fprintf(stderr, "lnk_load: cannot read the command line\n");
    return 2;
  }
  CoInitialize(nullptr);
  int status = 0;
  for (int k = first; k < argc; ++k) {
    const WCHAR* path = wide_args[k];
    Line("file", wide ? Utf8(path) : std::string(argv[k]));
    if (EndsWithUrl(argv[k])) {
      status |= LoadInternetShortcut(path);
      continue;
    }
    IUnknown* object = nullptr;
    HRESULT hr = CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER,
                                  wide ? IID_IShellLinkW : IID_IShellLinkA, reinterpret_cast<void**>(&object));
    if (FAILED(hr)) {
      Hex("load", static_cast<unsigned>(hr), 8);
      status = 1;
      continue;
    }
    IPersistFile* file = nullptr;
    hr = object->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file));
    if (SUCCEEDED(hr)) {
      hr = file->Load(path, STGM_READ);
      file->Release();
    }
    Hex("load", static_cast<unsigned>(hr), 8);
    if (SUCCEEDED(hr)) {
      if (wide) {
        std::vector<WCHAR> buf;
        Report(static_cast<IShellLinkW*>(static_cast<void*>(object)), buf, WideText);
        ReportIdList(static_cast<IShellLinkW*>(static_cast<void*>(object)));
      } else {
        std::vector<char> buf;
        Report(static_cast<IShellLinkA*>(static_cast<void*>(object)), buf, AnsiText);
      }
      ReportBeyond(object);
    } else {
      status = 1;
    }
    object->Release();
  }
  fflush(stdout);
  CoUninitialize();
  LocalFree(wide_args);
  return status;
}
