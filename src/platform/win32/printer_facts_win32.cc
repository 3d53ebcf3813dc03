// The printers from the spooler, through EnumPrintersA and the user profile.
#include <windows.h>
#include <winspool.h>

#include <string>
#include <vector>

#include "platform/printer_facts.h"
#include "platform/system_parts.h"
#include "platform/win32/ansi_text_win32.h"

namespace lw {
namespace {

// EnumPrintersA, from the spooler's library loaded when a printer is first
// asked for; null when it cannot be loaded. Imported by the program, the
// library would come in with every start, and with it the common controls,
// whose loading makes Wine start a desktop process: a bigger process, which
// costs every link saved, since saving starts a helper process (Wine's menu
// builder) and a process is copied in proportion to its size.
decltype(&EnumPrintersA) EnumPrintersCall() {
  static const decltype(&EnumPrintersA) call = [] {
    const HMODULE spooler = LoadLibraryW(L"winspool.drv");
    return spooler == nullptr ? nullptr
                              : reinterpret_cast<decltype(&EnumPrintersA)>(
                                    reinterpret_cast<void*>(GetProcAddress(spooler, "EnumPrintersA")));
  }();
  return call;
}

// EnumPrintersA into a buffer of the size it asks for; empty when it fails
// or reports nothing.
std::vector<BYTE> EnumeratePrinters(DWORD flags, DWORD level, DWORD* count) {
  *count = 0;
  const auto enum_printers = EnumPrintersCall();
  if (enum_printers == nullptr) return {};
  DWORD needed = 0;
  enum_printers(flags, nullptr, level, nullptr, 0, &needed, count);
  if (needed == 0) return {};
  std::vector<BYTE> buffer(needed);
  if (!enum_printers(flags, nullptr, level, buffer.data(), needed, &needed, count)) {
    *count = 0;
    return {};
  }
  return buffer;
}

class Win32PrinterFacts : public PrinterFacts {
 public:
  std::vector<std::string> PrinterNames() override {
    DWORD count = 0;
    std::vector<BYTE> buffer =
        EnumeratePrinters(PRINTER_ENUM_LOCAL | PRINTER_ENUM_CONNECTIONS, 4, &count);
    std::vector<std::string> names;
    const auto* info = reinterpret_cast<const PRINTER_INFO_4A*>(buffer.data());
    for (DWORD i = 0; i < count; ++i) {
      names.push_back(info[i].pPrinterName ? info[i].pPrinterName : "");
    }
    return names;
  }

  std::vector<PrinterPorts> PrinterPortList() override {
    DWORD count = 0;
    std::vector<BYTE> buffer = EnumeratePrinters(PRINTER_ENUM_LOCAL, 5, &count);
    std::vector<PrinterPorts> printers;
    const auto* info = reinterpret_cast<const PRINTER_INFO_5A*>(buffer.data());
    for (DWORD i = 0; i < count; ++i) {
      printers.push_back({info[i].pPrinterName ? info[i].pPrinterName : "",
                          info[i].pPortName ? info[i].pPortName : ""});
    }
    return printers;
  }

  std::optional<std::string> EnumeratedDefaultPrinter() override {
    DWORD count = 0;
    std::vector<BYTE> buffer = EnumeratePrinters(PRINTER_ENUM_DEFAULT, 5, &count);
    if (count == 0) return std::nullopt;
    const auto* info = reinterpret_cast<const PRINTER_INFO_5A*>(buffer.data());
    return std::string(info[0].pPrinterName ? info[0].pPrinterName : "");
  }

  std::string ProfileDefaultDevice() override {
    char buffer[80] = {};
    GetProfileStringA("windows", "device", "", buffer, sizeof buffer);
    return CutAtZero(buffer, sizeof buffer);
  }
};

}  // namespace

PrinterFacts* NewSystemPrinterFacts() { return new Win32PrinterFacts; }

}  // namespace lw
