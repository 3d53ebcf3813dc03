// lnk_save.exe: writes shell link files from descriptions through this
// build's link saver (the shell's link object through IShellLinkA), for the
// side-by-side comparison with our own encoder.
//
//   lnk_save DESCRIPTION OUT.lnk [DESCRIPTION OUT.lnk ...]
//
// DESCRIPTION is a file in the format of tests/support/link_description.h, its text
// in the ANSI code page. For each pair one line "result: 0xXXXXXXXX" (the
// saver's HRESULT) is printed; an OUT ending in ".url" is written as an
// internet shortcut (SaveInternetShortcut). Exit code 0 when every save
// returned 0, 1 otherwise, 2 on a bad description.

#include <windows.h>
#include <objbase.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "platform/link_saver.h"
#include "platform/system_parts.h"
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
  if (argc < 3 || argc % 2 == 0) {
    fprintf(stderr, "usage: lnk_save DESCRIPTION OUT.lnk [DESCRIPTION OUT.lnk ...]\n");
    return 2;
  }
  CoInitialize(nullptr);
  int status = 0;
  {
    std::unique_ptr<lw::LinkSaver> saver(lw::NewSystemLinkSaver());
    for (int k = 1; k + 1 < argc; k += 2) {
      std::ifstream in(argv[k], std::ios::binary);
      std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      lw::LinkProperties props;
      std::string error;
      if (!in || !lw::lnk::ParseLinkDescription(text, props, error)) {
        fprintf(stderr, "lnk_save: %s: %s\n", argv[k], in ? error.c_str() : "cannot read");
        status = 2;
        break;
      }
      int32_t hr = IsInternetShortcut(argv[k + 1]) ? saver->SaveInternetShortcut(props, argv[k + 1])
                                                   : saver->Save(props, argv[k + 1]);
      printf("result: 0x%08X\n", static_cast<unsigned>(hr));
      if (hr != 0) status = 1;
    }
  }
  fflush(stdout);
  CoUninitialize();
  return status;
}
