#ifndef LW_TOKENS_SYSTEM_TOKENS_H_
#define LW_TOKENS_SYSTEM_TOKENS_H_

// The pieces of the system, user and device provider that other code and the
// tests reach directly.

#include <cstdint>
#include <string>

namespace lw {

// The letter and ":" of the n-th drive (n from 1) whose drive type equals
// `type`, scanning "A" to "Z"; empty when fewer drives have the type; "Error"
// when an error is raised during the scan.
std::string NthDriveOfType(uint16_t type, int32_t n);

// The printer list entry at `index` (from 0); empty when there is none or the
// list cannot be read. Never throws.
std::string PrinterAtIndex(int32_t index);

// The printer list entry of the default printer; empty when there is no
// default printer or it is not in the list. Never throws.
std::string DefaultPrinterEntry();

// The drive part of a path: "C:" for "C:\x", "\\server\share" for a UNC path,
// empty otherwise.
std::string DrivePart(const std::string& path);

// The printer list and the current printer are read once per process and
// kept; tests that change the printers call this to start afresh.
void ForgetPrinterList();

}  // namespace lw

#endif  // LW_TOKENS_SYSTEM_TOKENS_H_
