// Printers from CUPS. The tool runs at logon, so a print server that is
// missing or slow must not hold it up: the connection is tried once per
// process with a short timeout, and only a server that accepts it is asked.
#include "platform/posix/printers_posix.h"

#if defined(LW_HAVE_CUPS)
#include <cups/cups.h>
#include <sys/stat.h>
#endif

namespace lw {

#if defined(LW_HAVE_CUPS)
namespace {

constexpr int kConnectTimeoutMs = 300;

// The connection to the configured server, made at first use and kept for
// the process; nullptr when the server is not there.
http_t* Server() {
  static http_t* http = [] () -> http_t* {
    const char* server = cupsServer();
    if (!server || !*server) return nullptr;
    if (server[0] == '/') {
      // A local socket: when it does not exist there is no server to wait on.
      struct stat st;
      if (stat(server, &st) != 0 || !S_ISSOCK(st.st_mode)) return nullptr;
    }
    return httpConnect2(server, ippPort(), nullptr, AF_UNSPEC, cupsEncryption(), 1,
                        kConnectTimeoutMs, nullptr);
  }();
  return http;
}

}  // namespace

std::vector<std::string> CupsPrinterNames() {
  std::vector<std::string> names;
  http_t* http = Server();
  if (!http) return names;
  // Asked directly rather than through the destination list, which may also
  // browse the network for printers for a while.
  ipp_t* request = ippNewRequest(IPP_OP_CUPS_GET_PRINTERS);
  ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", nullptr,
               "printer-name");
  ipp_t* response = cupsDoRequest(http, request, "/");
  if (!response) return names;
  for (ipp_attribute_t* a = ippFindAttribute(response, "printer-name", IPP_TAG_NAME); a;
       a = ippFindNextAttribute(response, "printer-name", IPP_TAG_NAME)) {
    const char* name = ippGetString(a, 0, nullptr);
    if (name) names.push_back(name);
  }
  ippDelete(response);
  return names;
}

std::optional<std::string> CupsDefaultPrinter() {
  http_t* http = Server();
  if (!http) return std::nullopt;
  cups_dest_t* dest = cupsGetNamedDest(http, nullptr, nullptr);
  if (!dest) return std::nullopt;
  std::string name = dest->name ? dest->name : "";
  cupsFreeDests(1, dest);
  if (name.empty()) return std::nullopt;
  return name;
}

#else

std::vector<std::string> CupsPrinterNames() { return {}; }
std::optional<std::string> CupsDefaultPrinter() { return std::nullopt; }

#endif

}  // namespace lw
