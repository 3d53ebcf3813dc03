// Adapter addresses through NetBIOS. netapi32.dll is loaded at the first
// call rather than linked, so that a system without it still runs (its
// adapter tokens are then simply missing).
#include <windows.h>
#include <nb30.h>

#include <cstring>

#include "platform/adapter_facts.h"
#include "platform/system_parts.h"

namespace lw {
namespace {

using NetbiosFunction = UCHAR(APIENTRY*)(PNCB);

constexpr UCHAR kNetbiosUnavailable = 0xFF;  // any non-zero return code is a failure

HMODULE g_netapi = nullptr;
NetbiosFunction g_netbios = nullptr;

// Netbios() from netapi32.dll. Once found, the library stays loaded for the
// process; when it lacks the entry point it is released and the next call
// tries again.
UCHAR CallNetbios(NCB* ncb) {
  if (!g_netbios) {
    if (!g_netapi) g_netapi = LoadLibraryA("netapi32.dll");
    if (!g_netapi) return kNetbiosUnavailable;
    FARPROC entry = GetProcAddress(g_netapi, "Netbios");
    if (!entry) {
      FreeLibrary(g_netapi);
      g_netapi = nullptr;
      return kNetbiosUnavailable;
    }
    g_netbios = reinterpret_cast<NetbiosFunction>(reinterpret_cast<void (*)()>(entry));
  }
  return g_netbios(ncb);
}

std::optional<std::vector<AdapterAddress>> NetbiosAdapterAddresses() {
  UCHAR lanas[256] = {};  // LANA_ENUM: a count, then the LANA numbers
  NCB ncb;
  std::memset(&ncb, 0, sizeof ncb);
  ncb.ncb_command = NCBENUM;
  ncb.ncb_buffer = lanas;
  ncb.ncb_length = sizeof lanas;
  if (CallNetbios(&ncb) != NRC_GOODRET) return std::nullopt;

  std::vector<AdapterAddress> addresses;
  const int count = lanas[0];
  for (int i = 0; i < count && i + 1 < static_cast<int>(sizeof lanas); ++i) {
    const UCHAR lana = lanas[i + 1];
    std::memset(&ncb, 0, sizeof ncb);
    ncb.ncb_command = NCBRESET;
    ncb.ncb_lana_num = lana;
    if (CallNetbios(&ncb) != NRC_GOODRET) continue;

    // ADAPTER_STATUS followed by room for 30 NAME_BUFFER entries.
    alignas(8) UCHAR status[600] = {};
    std::memset(&ncb, 0, sizeof ncb);
    ncb.ncb_command = NCBASTAT;
    ncb.ncb_lana_num = lana;
    std::memcpy(ncb.ncb_callname, "*               ", NCBNAMSZ);  // the local adapter
    ncb.ncb_buffer = status;
    ncb.ncb_length = sizeof status;
    if (CallNetbios(&ncb) != NRC_GOODRET) continue;
    AdapterAddress address;
    std::memcpy(address.data(), status, address.size());  // adapter_address comes first
    addresses.push_back(address);
  }
  return addresses;
}

class Win32AdapterFacts : public AdapterFacts {
 public:
  std::optional<std::vector<AdapterAddress>> AdapterAddresses() override {
    return NetbiosAdapterAddresses();
  }
};

}  // namespace

AdapterFacts* NewSystemAdapterFacts() { return new Win32AdapterFacts; }

}  // namespace lw
