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

  // True on the NT family of Windows, false on the 9x family; the same
  // answer for the whole process. POSIX: true.
  virtual bool IsNtFamily() = 0;

  // The type of the drive whose root is `letter` ("A".."Z") followed by
  // ":\", one of the values above as the system reports it. POSIX has no
  // drive letters: always kDriveNoRootDir.
  virtual unsigned DriveTypeOf(char letter) = 0;

  // One attempt at the clipboard's text (CF_TEXT). The clipboard is opened
  // only when it offers text, and is closed again before the call returns.
  // POSIX: always kNoText.
  virtual ClipboardRead ClipboardText() = 0;

  // The computer's NetBIOS name, at most 15 characters, or the system's
  // error code and text for why it cannot be read. POSIX: the host name's
  // first label upper-cased, cut to 15 characters.
  virtual NameRead ComputerName() = 0;

  // The user's logon name, at most 256 characters; nullopt when it cannot be
  // read. POSIX: the effective user's login name (nullopt when it has none).
  virtual std::optional<std::string> UserName() = 0;

  // The domain that the local computer's account lookup names for
  // `account`; nullopt when the lookup fails. POSIX: the DNS or NIS domain
  // when the machine has one, else ComputerName()'s name.
  virtual std::optional<std::string> AccountDomain(const std::string& account) = 0;

  // The process's current folder, as the system writes it (a drive root
  // keeps its backslash); empty when it cannot be read.
  virtual std::string CurrentDirectory() = 0;

  // The full path of the program's own file, at most 260 characters
  // (POSIX: /proc/self/exe, else the path it was started by; empty when
  // neither can be had).
  virtual std::string ModulePath() = 0;

  // The first IPv4 address that the machine's own host name resolves to, in
  // dotted decimal, or the reason there is none (see HostLookup). A host name
  // that cannot be read counts as no host entry. POSIX: the host name
  // resolved without any network traffic (the interfaces' own addresses and
  // /etc/hosts), never waiting on DNS; kNoEntry when it is not local.
  virtual HostLookup HostIpv4Address() = 0;

  // The keyboard state, one byte per virtual key (bit 128: held down; bit 1:
  // toggled on), read afresh; nullopt when it cannot be read. POSIX: nullopt.
  virtual std::optional<std::array<uint8_t, 256>> KeyboardState() = 0;
};

}  // namespace lw

#endif  // LW_PLATFORM_MACHINE_FACTS_H_
