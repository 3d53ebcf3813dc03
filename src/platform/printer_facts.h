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

  // The names of the local and the connected printers (the NT family's
  // list), in the system's order; empty when the enumeration fails or reports
  // nothing. POSIX: the CUPS queues (empty without CUPS or without a
  // reachable server).
  virtual std::vector<std::string> PrinterNames() = 0;

  // The local printers with their port fields (the 9x family's list), in
  // the system's order; empty when the enumeration fails. POSIX: empty.
  virtual std::vector<PrinterPorts> PrinterPortList() = 0;

  // The default printer's name as the printer enumeration reports it;
  // nullopt when it reports none. POSIX: the CUPS default destination,
  // nullopt when there is none.
  virtual std::optional<std::string> EnumeratedDefaultPrinter() = 0;

  // The user profile's default device ("name,driver,port") as stored, at
  // most 79 characters; empty when absent. POSIX: empty.
  virtual std::string ProfileDefaultDevice() = 0;
};

}  // namespace lw

#endif  // LW_PLATFORM_PRINTER_FACTS_H_
