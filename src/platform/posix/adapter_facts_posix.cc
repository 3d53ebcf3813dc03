// The network interfaces' hardware addresses, standing in for the NetBIOS
// adapters.
#include <dirent.h>
#include <ifaddrs.h>
#include <linux/if_packet.h>
#include <net/if.h>
#include <sys/socket.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/adapter_facts.h"
#include "platform/posix/first_line.h"
#include "platform/system_parts.h"

namespace lw {
namespace {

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

class PosixAdapterFacts : public AdapterFacts {
 public:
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
};

}  // namespace

AdapterFacts* NewSystemAdapterFacts() { return new PosixAdapterFacts; }

}  // namespace lw
