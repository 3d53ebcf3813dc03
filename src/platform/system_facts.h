#ifndef LW_PLATFORM_SYSTEM_FACTS_H_
#define LW_PLATFORM_SYSTEM_FACTS_H_

// What the token providers ask of the system: drives, clipboard, names,
// folders, printers, network, registry, keyboard, adapters, display, WMI and
// special folders. Each call answers one plain fact, read afresh on every
// call; the rules built on them (numbering, fallbacks, sorting, trimming,
// what a failure turns into) belong to the providers in src/tokens/.
//
// Texts are 8-bit in the system's ANSI code page (POSIX: the locale's bytes),
// cut at the first zero character of the buffer the system filled.
//
// Unless its contract says otherwise, a call never throws. A fake may throw
// from any call to stand for an error raised inside it.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace lw {

// GetDriveTypeA results that the providers tell apart.
enum : unsigned {
  kDriveUnknown = 0,    // DRIVE_UNKNOWN
  kDriveNoRootDir = 1,  // DRIVE_NO_ROOT_DIR
  kDriveRemovable = 2,  // DRIVE_REMOVABLE
  kDriveFixed = 3,      // DRIVE_FIXED
  kDriveRemote = 4,     // DRIVE_REMOTE
  kDriveCdRom = 5,      // DRIVE_CDROM
  kDriveRamDisk = 6,    // DRIVE_RAMDISK
};

// One look at the clipboard's text.
struct ClipboardRead {
  enum class Status {
    kNoText,  // no CF_TEXT offered, or the data handle did not come back
    kText,    // `text` holds the CF_TEXT characters up to the first zero
    kBusy,    // CF_TEXT offered but the clipboard could not be opened
              // (another program holds it open)
  };
  Status status = Status::kNoText;
  std::string text;
};

// The computer name or the reason it could not be read.
struct NameRead {
  bool ok = false;
  std::string name;
  uint32_t error_code = 0;    // the system's error code when !ok
  std::string error_message;  // the system's text for it when !ok
};

// One printer as the level-5 enumeration gives it (the 9x family).
struct PrinterPorts {
  std::string name;
  std::string ports;  // the port field as stored: items separated by ","
};

// The machine's host name looked up for its IPv4 address.
struct HostLookup {
  enum class Status {
    kNoStack,    // the sockets layer could not be started
    kNoEntry,    // the name lookup gave no host entry
    kNoAddress,  // a host entry without any address
    kAddress,    // `address` holds the first address, dotted decimal
    kError,      // an error was raised during the lookup
  };
  Status status = Status::kNoStack;
  std::string address;
};

// A registry value as typed data.
struct RegistryValue {
  enum class Kind {
    kMissing,  // the key cannot be opened, the value is absent, or the read failed
    kText,     // REG_SZ or REG_EXPAND_SZ: `text` exactly as stored (not expanded)
    kOther,    // present, of another type
  };
  Kind kind = Kind::kMissing;
  std::string text;
};

// The six bytes of a network adapter's address.
using AdapterAddress = std::array<uint8_t, 6>;

// The current display mode, as DEVMODEA reports it.
struct DisplayModeFacts {
  uint32_t width = 0;      // dmPelsWidth
  uint32_t height = 0;     // dmPelsHeight
  uint32_t bits = 0;       // dmBitsPerPel
  uint32_t frequency = 0;  // dmDisplayFrequency
};

class SystemFacts {
 public:
  virtual ~SystemFacts() = default;

  // --- machine and platform ---------------------------------------------

  // True on the NT family (GetVersionExA's platform id is
  // VER_PLATFORM_WIN32_NT), false on the 9x family. Decided once per process.
  // POSIX: true.
  virtual bool IsNtFamily() = 0;

  // GetDriveTypeA of `letter` ("A".."Z") followed by ":\". POSIX has no drive
  // letters: always kDriveNoRootDir.
  virtual unsigned DriveTypeOf(char letter) = 0;

  // --- clipboard ------------------------------------------------------------

  // One attempt at the clipboard's CF_TEXT: looks for the format first and
  // opens the clipboard only when it is offered; the clipboard is closed
  // again before the call returns. POSIX: always kNoText.
  virtual ClipboardRead ClipboardText() = 0;

  // --- names and folders of the process ---------------------------------

  // GetComputerNameA into 16 characters. POSIX: the host name upper-cased,
  // cut to 15 characters.
  virtual NameRead ComputerName() = 0;

  // GetUserNameA into 257 characters; nullopt when the call fails. POSIX: the
  // effective user's login name (nullopt when it has none).
  virtual std::optional<std::string> UserName() = 0;

  // The referenced domain of `account` on the local computer
  // (LookupAccountNameA asked for the sizes first, then with buffers);
  // nullopt when the lookup fails. POSIX: the DNS or NIS domain when the
  // machine has one, else ComputerName()'s name.
  virtual std::optional<std::string> AccountDomain(const std::string& account) = 0;

  // GetCurrentDirectoryA asked for the size, then read; empty when the size
  // is 0. POSIX: getcwd, empty when it fails.
  virtual std::string CurrentDirectory() = 0;

  // The full path of the process's main module (GetModuleFileNameA into 261
  // characters; POSIX: /proc/self/exe).
  virtual std::string ModulePath() = 0;

  // --- printers ---------------------------------------------------------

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

  // --- network ----------------------------------------------------------

  // Winsock 1.1 started, the host name (gethostname into 260 characters)
  // looked up with gethostbyname, the first address written by inet_ntoa,
  // Winsock cleaned up after a successful start. A failing gethostname counts
  // as no host entry. POSIX: the host name resolved without any network
  // traffic (the interfaces' own addresses and /etc/hosts), never waiting on
  // DNS; kNoEntry when it is not local.
  virtual HostLookup HostIpv4Address() = 0;

  // NetBIOS: the six-byte address of every adapter that answers the status
  // query, in the order of the enumerated LANA numbers (NCBENUM, then per LANA
  // NCBRESET and NCBASTAT for "*"; an adapter whose reset or status query
  // fails is skipped). nullopt when NetBIOS is not available or the
  // enumeration fails. POSIX: the interfaces' hardware addresses (loopback and
  // interfaces without one skipped), in interface order.
  virtual std::optional<std::vector<AdapterAddress>> AdapterAddresses() = 0;

  // --- registry ---------------------------------------------------------

  // The value `name` under HKEY_LOCAL_MACHINE\`key`, opened with KEY_READ,
  // asked for its type and size first and read only when it is text.
  // POSIX: always kMissing.
  virtual RegistryValue MachineRegistryValue(const std::string& key, const std::string& name) = 0;

  // --- keyboard and display ---------------------------------------------

  // GetKeyboardState's 256 bytes, read afresh; nullopt when the call fails.
  // POSIX: nullopt.
  virtual std::optional<std::array<uint8_t, 256>> KeyboardState() = 0;

  // EnumDisplaySettingsA(NULL, ENUM_CURRENT_SETTINGS); nullopt when the
  // settings cannot be read. POSIX: nullopt.
  virtual std::optional<DisplayModeFacts> DisplayMode() = 0;

  // --- WMI --------------------------------------------------------------

  // The value of `property` of every object of "SELECT * FROM `class_name`"
  // in "root\cimv2" on `server` (empty: the local computer), in the object
  // set's order, each converted to text or nullopt for a Null value; an empty
  // set gives an empty list. Each call uses its own locator and connection.
  // nullopt for the whole answer when anything fails (no WMI, COM not usable,
  // the class or property unknown, a value that cannot be converted to text).
  // POSIX: from /sys/class/dmi/id (Win32_BIOS SerialNumber: product_serial,
  // Win32_BIOS Manufacturer: bios_vendor, Win32_ComputerSystem Model:
  // product_name; one value), nullopt when unreadable or for anything else.
  virtual std::optional<std::vector<std::optional<std::string>>> WmiPropertyValues(
      const std::string& server, const std::string& class_name, const std::string& property) = 0;

  // --- folders ----------------------------------------------------------

  // The file-system path of the shell folder `csidl` (SHGetSpecialFolderLocation
  // without the create flag, then SHGetPathFromIDListA into 260 characters, the
  // item ID list freed through the shell's allocator); empty when the folder
  // cannot be named or has no file-system path. POSIX: the XDG counterpart,
  // empty where there is none.
  virtual std::string ShellFolderPath(int csidl) = 0;

  // GetWindowsDirectoryA / GetSystemDirectoryA / GetTempPathA, each asked for
  // the length first; empty when it is 0. As the system gives them (the
  // temporary folder keeps its trailing backslash). POSIX: the Windows and
  // system folders are empty; the temporary folder is TMPDIR (when set and
  // not empty) or /tmp, without a trailing "/".
  virtual std::string WindowsFolder() = 0;
  virtual std::string SystemFolder() = 0;
  virtual std::string TempFolder() = 0;
};

}  // namespace lw

#endif  // LW_PLATFORM_SYSTEM_FACTS_H_
