// lnk_load.exe: loads shell link files through the shell's own link object
// (IPersistFile::Load) and prints what it reports, for the cross checks of
// our encoder under Wine.
//
//   lnk_load [--wide] FILE.lnk [FILE.lnk ...]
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
// Text is what IShellLinkA returns (bytes in the ANSI code page); with --wide
// the same getters of IShellLinkW, printed as UTF-8. A control character in a
// value prints as \xNN.

#include <windows.h>
#include <objidl.h>
#include <shlobj.h>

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

std::string AnsiText(const char* s) { return s; }
std::string WideText(const WCHAR* s) { return Utf8(s); }

}  // namespace

int main(int argc, char** argv) {
  bool wide = argc > 1 && std::string(argv[1]) == "--wide";
  int first = wide ? 2 : 1;
  if (argc <= first) {
    fprintf(stderr, "usage: lnk_load [--wide] FILE.lnk [FILE.lnk ...]\n");
    return 2;
  }
  CoInitialize(nullptr);
  int status = 0;
  for (int k = first; k < argc; ++k) {
    Line("file", argv[k]);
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
      WCHAR path[MAX_PATH * 4];
      MultiByteToWideChar(CP_ACP, 0, argv[k], -1, path, MAX_PATH * 4);
      hr = file->Load(path, STGM_READ);
      file->Release();
    }
    Hex("load", static_cast<unsigned>(hr), 8);
    if (SUCCEEDED(hr)) {
      if (wide) {
        std::vector<WCHAR> buf;
        Report(static_cast<IShellLinkW*>(static_cast<void*>(object)), buf, WideText);
      } else {
        std::vector<char> buf;
        Report(static_cast<IShellLinkA*>(static_cast<void*>(object)), buf, AnsiText);
      }
    } else {
      status = 1;
    }
    object->Release();
  }
  fflush(stdout);
  CoUninitialize();
  return status;
}
