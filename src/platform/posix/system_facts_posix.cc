// The nearest POSIX facts for the token providers. Linux has no drive
// letters, clipboard service, registry, NetBIOS or WMI: those answer "none",
// and the providers turn that into their empty values.
#include <arpa/inet.h>
#include <ifaddrs.h>
#include <linux/if_packet.h>
#include <net/if.h>
#include <netinet/in.h>
#include <pwd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/posix/printers_posix.h"
#include "platform/system_facts.h"
#include "platform/system_parts.h"

namespace lw {
namespace {

std::string Env(const char* name) {
  const char* v = std::getenv(name);
  return v ? std::string(v) : std::string();
}

std::string HomeFolder() {
  std::string home = Env("HOME");
  if (!home.empty()) return home;
  std::vector<char> buf(16384);
  passwd pw;
  passwd* found = nullptr;
  if (getpwuid_r(geteuid(), &pw, buf.data(), buf.size(), &found) == 0 && found && pw.pw_dir) {
    return pw.pw_dir;
  }
  return std::string();
}

std::string StripTrailingSlashes(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

// An XDG base folder: the variable when it holds an absolute path, else the
// default under the home folder.
std::string XdgBase(const char* variable, const char* fallback_under_home) {
  std::string v = Env(variable);
  if (!v.empty() && v[0] == '/') return StripTrailingSlashes(v);
  std::string home = HomeFolder();
  return home.empty() ? std::string() : home + "/" + fallback_under_home;
}

// `sub` under `base`; empty when the base is unknown.
std::string Under(const std::string& base, const char* sub) {
  return base.empty() ? std::string() : base + "/" + sub;
}

// One folder of ~/.config/user-dirs.dirs (lines such as
// XDG_DESKTOP_DIR="$HOME/Desktop"); `fallback` when the file or the line is
// missing, as xdg-user-dir does.
std::string XdgUserDir(const std::string& name, const std::string& fallback) {
  std::string config = XdgBase("XDG_CONFIG_HOME", ".config");
  if (config.empty()) return fallback;
  std::ifstream in(config + "/user-dirs.dirs");
  std::string line;
  const std::string key = "XDG_" + name + "_DIR=";
  while (std::getline(in, line)) {
    size_t start = line.find_first_not_of(" \t");
    if (start == std::string::npos || line.compare(start, key.size(), key) != 0) continue;
    std::string value = line.substr(start + key.size());
    if (value.size() >= 2 && value.front() == '"') value = value.substr(1, value.find('"', 1) - 1);
    if (value.compare(0, 5, "$HOME") == 0) {
      value = HomeFolder() + value.substr(5);
    } else if (value.empty() || value[0] != '/') {
      continue;  // only absolute paths and $HOME-relative ones are allowed
    }
    return StripTrailingSlashes(value);
  }
  return fallback;
}

std::string ReadFirstLine(const std::string& path, bool* ok) {
  std::ifstream in(path);
  std::string line;
  *ok = static_cast<bool>(in) && static_cast<bool>(std::getline(in, line));
  while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
  return line;
}

std::string HostName() {
  char buf[HOST_NAME_MAX + 1] = {};
  if (gethostname(buf, sizeof buf - 1) != 0) return std::string();
  return buf;
}

// The first non-loopback IPv4 address of an interface that is up.
std::string InterfaceIpv4Address() {
  ifaddrs* list = nullptr;
  if (getifaddrs(&list) != 0) return std::string();
  std::string found;
  for (ifaddrs* a = list; a && found.empty(); a = a->ifa_next) {
    if (!a->ifa_addr || a->ifa_addr->sa_family != AF_INET) continue;
    if ((a->ifa_flags & IFF_LOOPBACK) || !(a->ifa_flags & IFF_UP)) continue;
    char text[INET_ADDRSTRLEN] = {};
    const auto* in = reinterpret_cast<const sockaddr_in*>(a->ifa_addr);
    if (inet_ntop(AF_INET, &in->sin_addr, text, sizeof text)) found = text;
  }
  freeifaddrs(list);
  return found;
}

// The first IPv4 address that /etc/hosts gives `name` (names compared
// without regard to case).
std::string HostsFileIpv4Address(const std::string& name) {
  std::ifstream in("/etc/hosts");
  std::string line;
  auto same = [](const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
      if (std::tolower(static_cast<unsigned char>(a[i])) !=
          std::tolower(static_cast<unsigned char>(b[i]))) {
        return false;
      }
    }
    return true;
  };
  while (std::getline(in, line)) {
    line = line.substr(0, line.find('#'));
    std::istringstream fields(line);
    std::string address, alias;
    if (!(fields >> address)) continue;
    in_addr parsed;
    if (inet_pton(AF_INET, address.c_str(), &parsed) != 1) continue;
    while (fields >> alias) {
      if (same(alias, name)) return address;
    }
  }
  return std::string();
}

bool ParseMac(const std::string& text, AdapterAddress* out) {
  unsigned b[6];
  if (std::sscanf(text.c_str(), "%2x:%2x:%2x:%2x:%2x:%2x", &b[0], &b[1], &b[2], &b[3], &b[4],
                  &b[5]) != 6) {
    return false;
  }
  for (int i = 0; i < 6; ++i) (*out)[static_cast<size_t>(i)] = static_cast<uint8_t>(b[i]);
  return true;
}

// Hardware addresses from /sys/class/net when getifaddrs cannot tell.
std::optional<std::vector<AdapterAddress>> SysClassNetAddresses() {
  DIR* dir = opendir("/sys/class/net");
  if (!dir) return std::nullopt;
  std::vector<std::string> names;
  while (dirent* e = readdir(dir)) {
    if (e->d_name[0] != '.') names.push_back(e->d_name);
  }
  closedir(dir);
  std::vector<AdapterAddress> addresses;
  for (const std::string& name : names) {
    bool ok = false;
    std::string type = ReadFirstLine("/sys/class/net/" + name + "/type", &ok);
    if (ok && type == "772") continue;  // ARPHRD_LOOPBACK
    std::string text = ReadFirstLine("/sys/class/net/" + name + "/address", &ok);
    AdapterAddress a;
    if (ok && ParseMac(text, &a)) addresses.push_back(a);
  }
  return addresses;
}

class PosixSystemFacts : public SystemFacts {
 public:
  bool IsNtFamily() override { return true; }

  unsigned DriveTypeOf(char) override { return kDriveNoRootDir; }

  ClipboardRead ClipboardText() override { return ClipboardRead{}; }

  NameRead ComputerName() override {
    char buf[HOST_NAME_MAX + 1] = {};
    if (gethostname(buf, sizeof buf - 1) != 0) {
      int e = errno;
      return NameRead{false, "", static_cast<uint32_t>(e), std::strerror(e)};
    }
    // Like a NetBIOS name: the first label of the host name, upper-cased,
    // at most 15 characters.
    std::string name = buf;
    name = name.substr(0, name.find('.')).substr(0, 15);
    for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return NameRead{true, name, 0, ""};
  }

  std::optional<std::string> UserName() override {
    std::vector<char> buf(16384);
    passwd pw;
    passwd* found = nullptr;
    if (getpwuid_r(geteuid(), &pw, buf.data(), buf.size(), &found) != 0 || !found ||
        !pw.pw_name) {
      return std::nullopt;
    }
    return std::string(pw.pw_name);
  }

  std::optional<std::string> AccountDomain(const std::string&) override {
    // The DNS domain from a dotted host name, else the NIS domain, else (as
    // Windows reports for a local account) the computer name.
    std::string host = HostName();
    size_t dot = host.find('.');
    if (dot != std::string::npos && dot + 1 < host.size()) return host.substr(dot + 1);
    char nis[256] = {};
    if (getdomainname(nis, sizeof nis - 1) == 0 && nis[0] && std::strcmp(nis, "(none)") != 0) {
      return std::string(nis);
    }
    NameRead computer = ComputerName();
    if (!computer.ok) return std::nullopt;
    return computer.name;
  }

  std::string CurrentDirectory() override {
    std::vector<char> buf(PATH_MAX + 1);
    while (!getcwd(buf.data(), buf.size())) {
      if (errno != ERANGE) return std::string();
      buf.resize(buf.size() * 2);
    }
    return buf.data();
  }

  std::string ModulePath() override {
    char buf[PATH_MAX + 1];
    ssize_t n = readlink("/proc/self/exe", buf, PATH_MAX);
    return n > 0 ? std::string(buf, static_cast<size_t>(n)) : std::string();
  }

  std::vector<std::string> PrinterNames() override { return CupsPrinterNames(); }
  std::vector<PrinterPorts> PrinterPortList() override { return {}; }
  std::optional<std::string> EnumeratedDefaultPrinter() override { return CupsDefaultPrinter(); }
  std::string ProfileDefaultDevice() override { return std::string(); }

  HostLookup HostIpv4Address() override {
    // The host name is this machine's own, so its addresses are the
    // interfaces' (as Windows answers for its own name); /etc/hosts covers a
    // machine without a configured interface. DNS is never asked: it could
    // keep every logon waiting for seconds.
    std::string address = InterfaceIpv4Address();
    if (address.empty()) {
      std::string host = HostName();
      if (!host.empty()) address = HostsFileIpv4Address(host);
    }
    if (address.empty()) return HostLookup{HostLookup::Status::kNoEntry, ""};
    return HostLookup{HostLookup::Status::kAddress, address};
  }

  std::optional<std::vector<AdapterAddress>> AdapterAddresses() override {
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0) return SysClassNetAddresses();
    std::vector<AdapterAddress> addresses;
    for (ifaddrs* a = list; a; a = a->ifa_next) {
      if (!a->ifa_addr || a->ifa_addr->sa_family != AF_PACKET) continue;
      if (a->ifa_flags & IFF_LOOPBACK) continue;
      const auto* ll = reinterpret_cast<const sockaddr_ll*>(a->ifa_addr);
      if (ll->sll_halen != 6) continue;
      AdapterAddress address;
      std::memcpy(address.data(), ll->sll_addr, 6);
      addresses.push_back(address);
    }
    freeifaddrs(list);
    return addresses;
  }

  RegistryValue MachineRegistryValue(const std::string&, const std::string&) override {
    return RegistryValue{};
  }

  std::optional<std::array<uint8_t, 256>> KeyboardState() override { return std::nullopt; }

  std::optional<DisplayModeFacts> DisplayMode() override { return std::nullopt; }

  std::optional<std::vector<std::optional<std::string>>> WmiPropertyValues(
      const std::string& server, const std::string& class_name,
      const std::string& property) override {
    if (!server.empty()) return std::nullopt;
    std::string file;
    if (class_name == "Win32_BIOS" && property == "SerialNumber") {
      file = "product_serial";
    } else if (class_name == "Win32_BIOS" && property == "Manufacturer") {
      file = "bios_vendor";
    } else if (class_name == "Win32_ComputerSystem" && property == "Model") {
      file = "product_name";
    } else {
      return std::nullopt;
    }
    bool ok = false;
    std::string value = ReadFirstLine("/sys/class/dmi/id/" + file, &ok);
    if (!ok) return std::nullopt;
    return std::vector<std::optional<std::string>>{value};
  }

  std::string ShellFolderPath(int csidl) override {
    switch (csidl) {
      case 2:  // CSIDL_PROGRAMS: the user's application menu entries
        return Under(XdgBase("XDG_DATA_HOME", ".local/share"), "applications");
      case 5:  // CSIDL_PERSONAL
        return XdgUserDir("DOCUMENTS", HomeFolder());
      case 7:  // CSIDL_STARTUP: started at login
        return Under(XdgBase("XDG_CONFIG_HOME", ".config"), "autostart");
      case 16: {  // CSIDL_DESKTOPDIRECTORY
        std::string home = HomeFolder();
        return XdgUserDir("DESKTOP", home.empty() ? std::string() : home + "/Desktop");
      }
      case 20:  // CSIDL_FONTS: the user's fonts
        return Under(XdgBase("XDG_DATA_HOME", ".local/share"), "fonts");
      case 22:  // CSIDL_COMMON_STARTMENU: the system's application menu entries
        return "/usr/share/applications";
      case 24:  // CSIDL_COMMON_STARTUP
        return "/etc/xdg/autostart";
      case 26:  // CSIDL_APPDATA: the user's configuration folder
        return XdgBase("XDG_CONFIG_HOME", ".config");
      case 32:  // CSIDL_INTERNET_CACHE: the user's cache folder
        return XdgBase("XDG_CACHE_HOME", ".cache");
      default:
        return std::string();
    }
  }

  std::string WindowsFolder() override { return std::string(); }
  std::string SystemFolder() override { return std::string(); }

  std::string TempFolder() override {
    std::string tmp = Env("TMPDIR");
    return tmp.empty() ? std::string("/tmp") : StripTrailingSlashes(tmp);
  }
};

}  // namespace

SystemFacts* NewSystemFacts() { return new PosixSystemFacts; }

}  // namespace lw
