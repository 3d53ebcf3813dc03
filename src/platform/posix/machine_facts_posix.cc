// The nearest POSIX facts about the machine, the user and the process. Linux
// has no drive letters, clipboard service or keyboard state for a console
// program: those answer "none", and the provider turns that into its values.
#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#include <pwd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/machine_facts.h"
#include "platform/posix/executable_path.h"
#include "platform/system_parts.h"

namespace lw {
namespace {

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

class PosixMachineFacts : public MachineFacts {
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

  std::string ModulePath() override { return ExecutablePath(); }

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

  std::optional<std::array<uint8_t, 256>> KeyboardState() override { return std::nullopt; }
};

}  // namespace

MachineFacts* NewSystemMachineFacts() { return new PosixMachineFacts; }

}  // namespace lw
