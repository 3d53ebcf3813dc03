#ifndef LW_TOKENS_SYSTEM_TOKENS_H_
#define LW_TOKENS_SYSTEM_TOKENS_H_

// The system, user and device provider: drives by type, clipboard, names,
// the current and program folders, printers, the IP address, random numbers,
// the registered names and the lock keys.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "tokens/providers.h"

namespace lw {

class Clock;
class MachineFacts;
class PrinterFacts;
class RandomGenerator;
class RegistryFacts;
class TokenTable;

// A provider object reads the printer list at its first use and keeps it,
// with the current printer, for as long as it lives, as a printer object of
// the program would. The engine makes one for each group it gathers (see
// SystemTokenProviders), so each fact is still asked once per run.
class SystemTokens {
 public:
  // `clock` serves the waits between clipboard attempts; `random` gives the
  // random tokens. All must outlive the object.
  SystemTokens(MachineFacts& machine, PrinterFacts& printers, RegistryFacts& registry,
               Clock& clock, RandomGenerator& random);

  // Adds the 47 entries to the table: every group below in its order. A
  // computer name that cannot be read raises EOSError, which ends the
  // provider: the later groups are not added.
  void AddSystemTokens(TokenTable& table);

  // The groups, each of the tokens that share their facts. The drive group
  // asks each letter's type at most once for its 21 tokens.
  void AddDriveTokens(TokenTable& table);       // #CDROMn#, #HDDn#, #NETDRVn#
  void AddClipboardToken(TokenTable& table);    // #CLIPBOARD#
  void AddComputerNameToken(TokenTable& table); // #COMPUTERNAME# (EOSError, see above)
  void AddDomainToken(TokenTable& table);       // #DOMAIN#
  void AddUserNameToken(TokenTable& table);     // #USERNAME#
  void AddProcessFolderTokens(TokenTable& table);  // #CURRENTDIR#, #EXECDIR# and drives
  void AddPrinterTokens(TokenTable& table);     // #DEFPRINTER#, #PRINTERn#
  void AddIpAddressToken(TokenTable& table);    // #IPADDRESS#
  void AddRandomTokens(TokenTable& table);      // #RANDOMn#: three draws
  void AddRegisteredNameTokens(TokenTable& table);  // #REGCOMPANY#, #REGOWNER#
  void AddLockKeyTokens(TokenTable& table);     // #NUMLOCK#, #SCROLLLOCK#, #CAPSLOCK#

  // The letter and ":" of the n-th drive (n from 1) whose drive type equals
  // `type`, scanning "A" to "Z"; empty when fewer drives have the type;
  // "Error" when an error is raised during the scan.
  std::string NthDriveOfType(uint16_t type, int32_t n);

  // The printer list entry at `index` (from 0); empty when there is none or
  // the list cannot be read. Never throws.
  std::string PrinterAtIndex(int32_t index);

  // The printer list entry of the default printer; empty when there is no
  // default printer or it is not in the list. Never throws.
  std::string DefaultPrinterEntry();

 private:
  // One entry of the printer list: the text the tokens show and the
  // printer's own name, which the default printer is matched against.
  struct PrinterEntry {
    std::string text;
    std::string name;
  };

  // A drive type as one AddSystemTokens call has seen it.
  struct DriveType {
    enum class State { kUnknown, kKnown, kRaised };
    State state = State::kUnknown;
    unsigned type = 0;
  };

  unsigned DriveTypeOf(char letter);
  const std::vector<PrinterEntry>& PrinterList();
  void SelectDefaultPrinter();
  std::string RegisteredName(const char* value_name);
  std::string ClipboardValue();
  std::string ComputerNameValue();
  std::string DomainValue();
  std::string IpAddressValue();
  std::string LockKeyValue(int virtual_key);

  MachineFacts& machine_;
  PrinterFacts& printers_;
  RegistryFacts& registry_;
  Clock& clock_;
  RandomGenerator& random_;

  bool printers_loaded_ = false;
  std::vector<PrinterEntry> printer_list_;
  int current_printer_ = -1;  // the current printer's index; -1 until one is selected

  // The drive types seen during one AddDriveTokens call (see DriveTypeOf);
  // used only while `remember_drive_types_` is set.
  bool remember_drive_types_ = false;
  std::array<DriveType, 26> drive_types_{};
};

// The system provider as the engine gathers it: one provider per group
// above, each with the names it adds, in the order AddSystemTokens runs them.
std::vector<TokenProvider> SystemTokenProviders();

// The drive part of a path: "C:" for "C:\x", "\\server\share" for a UNC path,
// empty otherwise.
std::string DrivePart(const std::string& path);

}  // namespace lw

#endif  // LW_TOKENS_SYSTEM_TOKENS_H_
