#include <windows.h>

#include <string>

#include "platform/console.h"
#include "platform/system_parts.h"

namespace lw {
namespace {

// Writes straight to the standard output handle, so that a full disk, a
// closed handle or a broken pipe shows up in the result of every line.
class Win32Console : public Console {
 public:
  bool WriteLine(const std::string& text) override {
    std::string line = text + "\r\n";
    HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
    if (out == INVALID_HANDLE_VALUE || out == nullptr) return false;
    const char* p = line.data();
    DWORD left = static_cast<DWORD>(line.size());
    while (left > 0) {
      DWORD written = 0;
      if (!WriteFile(out, p, left, &written, nullptr) || written == 0) return false;
      p += written;
      left -= written;
    }
    return true;
  }
};

}  // namespace

Console* NewSystemConsole() { return new Win32Console; }

}  // namespace lw
