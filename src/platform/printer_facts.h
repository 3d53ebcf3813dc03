#ifndef LW_PLATFORM_PRINTER_FACTS_H_
#define LW_PLATFORM_PRINTER_FACTS_H_

// The printers, as the system provider's printer list is built from them.
// Which of the two enumerations a family uses, how the list is numbered and
// how the default printer is matched are the provider's rules (src/tokens/).
// Every call asks the system afresh. Texts are 8-bit in the system's ANSI code
// page. A call never throws; a fake may throw to stand for an error raised
// inside it.

#include <optional>
#include <string>
#include <vector>

namespace lw {

// One printer as the level-5 enumeration gives it (the 9x family).
struct PrinterPorts {
  std::string name;
  std::string ports;  // the port field as stored: items separated by ","
};

class PrinterFacts {
 public:
  virtual ~PrinterFacts() = default;

  // NT family: the printer names of EnumPrintersA(PRINTER_ENUM_LOCAL |
  // PRINTER_ENUM_CONNECTIONS, level 4), in the order returned; empty when the
  // enumeration fails or reports nothing. POSIX: the CUPS destinations (empty
  // without CUPS or without a reachable server).
  virtual std::vector<std::string> PrinterNames() = 0;

  // 9x family: EnumPrintersA(PRINTER_ENUM_LOCAL, level 5), each printer's
  // name and port field, in the order returned; empty when it fails.
  // POSIX: empty.
  virtual std::vector<PrinterPorts> PrinterPortList() = 0;

  // The printer name of the first structure of EnumPrintersA(
  // PRINTER_ENUM_DEFAULT, level 5); nullopt when the call returns none.
  // POSIX: the CUPS default destination, nullopt when there is none.
  virtual std::optional<std::string> EnumeratedDefaultPrinter() = 0;

  // GetProfileStringA("windows", "device") with at most 79 characters, as
  // stored ("name,driver,port"); empty when absent. POSIX: empty.
  virtual std::string ProfileDefaultDevice() = 0;
};

}  // namespace lw

#endif  // LW_PLATFORM_PRINTER_FACTS_H_
