#ifndef LW_PLATFORM_POSIX_PRINTERS_POSIX_H_
#define LW_PLATFORM_POSIX_PRINTERS_POSIX_H_

#include <optional>
#include <string>
#include <vector>

namespace lw {

// The print server's queues by name, in the server's order; empty without
// CUPS support in the build or when no server answers quickly.
std::vector<std::string> CupsPrinterNames();

// The user's default destination (LPDEST/PRINTER, lpoptions, then the
// server's default); nullopt when there is none or no server answers.
std::optional<std::string> CupsDefaultPrinter();

}  // namespace lw

#endif  // LW_PLATFORM_POSIX_PRINTERS_POSIX_H_
