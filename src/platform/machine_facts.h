#ifndef LW_PLATFORM_MACHINE_FACTS_H_
#define LW_PLATFORM_MACHINE_FACTS_H_

// What the system, user and device provider asks about the machine, the user
// and this process: the Windows family, drive types, the clipboard, the
// computer, user and domain names, the current folder and the program's own
// path, the host's IPv4 address and the keyboard state. The printers and the
// registry have interfaces of their own (printer_facts.h, registry_facts.h).
//
// Each call answers one plain fact, read afresh on every call; the rules built
// on them (numbering, fallbacks, what a failure turns into) belong to the
// providers in src/tokens/. Texts are 8-bit in the system's ANSI code page
// (POSIX: the locale's bytes), cut at the first zero character of the buffer
// the system filled. Unless its contract says otherwise a call never throws; a
// fake may throw from any call to stand for an error raised inside it.

#include <array>
#include <cstdint>
#include <optional>
#include <string>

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

class MachineFacts {
 public:
  virtual ~MachineFacts() = default;

  // True on the NT family (GetVersionExA's platform id is
  // VER_PLATFORM_WIN32_NT), false on the 9x family. Decided once per process.
  // POSIX: true.
  virtual bool IsNtFamily() = 0;

  // GetDriveTypeA of `letter` ("A".."Z") followed by ":\". POSIX has no drive
  // letters: always kDriveNoRootDir.
  virtual unsigned DriveTypeOf(char letter) = 0;

  // One attempt at the clipboard's CF_TEXT: looks for the format first and
  // opens the clipboard only when it is offered; the clipboard is closed
  // again before the call returns. POSIX: always kNoText.
  virtual ClipboardRead ClipboardText() = 0;

  // GetComputerNameA into 16 characters. POSIX: the host name's first label
  // upper-cased, cut to 15 characters.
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

  // Winsock 1.1 started, the host name (gethostname into 260 characters)
  // looked up with gethostbyname, the first address written by inet_ntoa,
  // Winsock cleaned up after a successful start. A failing gethostname counts
  // as no host entry. POSIX: the host name resolved without any network
  // traffic (the interfaces' own addresses and /etc/hosts), never waiting on
  // DNS; kNoEntry when it is not local.
  virtual HostLookup HostIpv4Address() = 0;

  // GetKeyboardState's 256 bytes, read afresh; nullopt when the call fails.
  // POSIX: nullopt.
  virtual std::optional<std::array<uint8_t, 256>> KeyboardState() = 0;
};

}  // namespace lw

#endif  // LW_PLATFORM_MACHINE_FACTS_H_
