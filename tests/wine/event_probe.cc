// Windows helper for the event log's tests (run under Wine):
//   event_probe messages PROGRAM   each event of platform/event_log.h as
//                                  PROGRAM's message table gives it, through
//                                  FormatMessage as Event Viewer does, with
//                                  the strings "<1>", "<2>", "<3>": one line
//                                  "ID text" each (line breaks as "\n"), or
//                                  "ID missing" when the table lacks it
//   event_probe write ID LEVEL STRING...
//                                  writes one event through the program's own
//                                  event log part (LEVEL: information,
//                                  warning, error); prints "written", or
//                                  "not written: " and why
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/event_log.h"
#include "platform/platform.h"
#include "platform/win32/run_text_win32.h"

namespace {

int Messages(const char* program) {
  HMODULE module = LoadLibraryExA(program, nullptr, LOAD_LIBRARY_AS_DATAFILE);
  if (module == nullptr) {
    std::printf("cannot load %s: %lu\n", program, GetLastError());
    return 2;
  }
  const wchar_t* strings[] = {L"<1>", L"<2>", L"<3>"};
  for (lw::EventId id : lw::kEventIds) {
    wchar_t* text = nullptr;
    DWORD n = FormatMessageW(FORMAT_MESSAGE_FROM_HMODULE | FORMAT_MESSAGE_ALLOCATE_BUFFER |
                                 FORMAT_MESSAGE_ARGUMENT_ARRAY,
                             module, static_cast<DWORD>(id), MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US),
                             reinterpret_cast<LPWSTR>(&text), 0,
                             reinterpret_cast<va_list*>(const_cast<wchar_t**>(strings)));
    if (n == 0) {
      std::printf("%lu missing\n", static_cast<unsigned long>(id));
      continue;
    }
    std::string line = lw::NarrowFrom(CP_UTF8, std::wstring_view(text, n));
    LocalFree(text);
    std::string shown;
    for (char c : line) {
      if (c == '\r') continue;
      if (c == '\n') shown += "\\n"; else shown += c;
    }
    std::printf("%lu %s\n", static_cast<unsigned long>(id), shown.c_str());
  }
  FreeLibrary(module);
  return 0;
}

int Write(int argc, char** argv) {
  lw::EventLevel level = lw::EventLevel::kInformation;
  if (std::strcmp(argv[3], "warning") == 0) level = lw::EventLevel::kWarning;
  if (std::strcmp(argv[3], "error") == 0) level = lw::EventLevel::kError;
  std::vector<std::string> strings(argv + 4, argv + argc);
  lw::EventWritten w = lw::SystemPlatform().events->Write(
      static_cast<lw::EventId>(std::strtoul(argv[2], nullptr, 10)), level, strings);
  if (w.written) std::printf("written\n"); else std::printf("not written: %s\n", w.why_not.c_str());
  return w.written ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::strcmp(argv[1], "messages") == 0) return Messages(argv[2]);
  if (argc >= 4 && std::strcmp(argv[1], "write") == 0) return Write(argc, argv);
  std::fprintf(stderr, "usage: event_probe messages PROGRAM | write ID LEVEL STRING...\n");
  return 2;
}
