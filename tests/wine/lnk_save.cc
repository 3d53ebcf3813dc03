// lnk_save.exe: writes shell link files from descriptions through this
// build's link saver (the shell's link object through IShellLinkA), for the
// side-by-side comparison with our own encoder.
//
//   lnk_save [--unicode] DESCRIPTION OUT.lnk [DESCRIPTION OUT.lnk ...]
//
// DESCRIPTION is a file in the format of tests/support/link_description.h, its text
// in the ANSI code page; with --unicode its text and the OUT paths are UTF-8
// and the saver works as in the run of a Unicode job file (IShellLinkW). For each pair one line "result: 0xXXXXXXXX" (the
// saver's HRESULT) is printed; an OUT ending in ".url" is written as an
// internet shortcut (SaveInternetShortcut). Exit code 0 when every save
// returned 0, 1 otherwise, 2 on a bad description.

#include <windows.h>
#include <shellapi.h>
#include <objbase.h>

#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/link_saver.h"
#include "platform/system_parts.h"
#include "platform/win32/run_text_win32.h"
#include "support/link_description.h"

namespace {

// An OUT path ending in ".url" (any case) gets an internet shortcut.
bool IsInternetShortcut(const std::string& path) {
  if (path.size() < 4) return false;
  std::string end = path.substr(path.size() - 4);
  for (char& c : end) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
  return end == ".url";
}

}  // namespace

int main(int argc, char** argv) {
  const bool unicode = argc > 1 && std::string(argv[1]) == "--unicode";
  const int first = unicode ? 2 : 1;
  if (argc < first + 2 || (argc - first) % 2 != 0) {
    fprintf(stderr, "usage: lnk_save [--unicode] DESCRIPTION OUT.lnk [DESCRIPTION OUT.lnk ...]\n");
    return 2;
  }
  // The arguments as the command line has them in UTF-16, in the run's text.
  const lw::TextForm form = unicode ? lw::TextForm::kUtf8 : lw::TextForm::kSystemCodePage;
  int wide_count = 0;
  LPWSTR* wide = CommandLineToArgvW(GetCommandLineW(), &wide_count);
  if (wide == nullptr || wide_count != argc) {
    fprintf(stderr, "lnk_save: cannot read the command line\n");
    return 2;
  }
  std::vector<std::string> args;
  for (int k = 0; k < argc; ++k) args.push_back(lw::TextFromWide(form, wide[k]));
  LocalFree(wide);
  CoInitialize(nullptr);
  int status = 0;
  {
    std::unique_ptr<lw::LinkSaver> saver(lw::NewSystemLinkSaver(form));
    for (int k = first; k + 1 < argc; k += 2) {
      const std::optional<std::string> text = lw::ReadWholeFileW(lw::WideFromText(form, args[k]));
      lw::LinkProperties props;
      std::string error;
      if (!text || !lw::lnk::ParseLinkDescription(*text, props, error)) {
        fprintf(stderr, "lnk_save: %s: %s\n", args[k].c_str(), text ? error.c_str() : "cannot read");
        status = 2;
        break;
      }
      int32_t hr = IsInternetShortcut(args[k + 1]) ? saver->SaveInternetShortcut(props, args[k + 1])
                                                   : saver->Save(props, args[k + 1]);
      printf("result: 0x%08X\n", static_cast<unsigned>(hr));
      if (hr != 0) status = 1;
    }
  }
  fflush(stdout);
  CoUninitialize();
  return status;
}
