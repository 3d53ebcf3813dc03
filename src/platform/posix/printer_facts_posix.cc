// Printers from CUPS. The tool runs at logon, so printers must cost next to
// nothing where there is no print server: the CUPS library (with the thirty
// libraries it pulls in, a third of a second of process start on a slow
// machine) is loaded at run time, and only when a server may be there. The
// connection is tried once per process with a short timeout, and only a
// server that accepts it is asked.
#include "platform/printer_facts.h"
#include "platform/system_parts.h"

#include <optional>
#include <string>
#include <vector>

#if defined(LW_HAVE_CUPS)
#include <cups/cups.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#endif

namespace lw {
namespace {

#if defined(LW_HAVE_CUPS)

constexpr int kConnectTimeoutMs = 300;
constexpr int kIppPort = 631;

bool IsSocket(const char* path) {
  struct stat st;
  return stat(path, &st) == 0 && S_ISSOCK(st.st_mode);
}

// True when the client configuration file names a server.
bool NamesServer(const std::string& path) {
  std::ifstream in(path);
  std::string line;
  while (std::getline(in, line)) {
    size_t start = line.find_first_not_of(" \t");
    if (start != std::string::npos && line.compare(start, 10, "ServerName") == 0) return true;
  }
  return false;
}

// True when something accepts a connection on the local IPP port within
// `timeout_ms` (a refusal comes back at once).
bool LocalPortOpen(int port, int timeout_ms) {
  int fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bool open = false;
  if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
    open = true;
  } else if (errno == EINPROGRESS) {
    pollfd p{fd, POLLOUT, 0};
    int error = 0;
    socklen_t length = sizeof error;
    open = poll(&p, 1, timeout_ms) == 1 &&
           getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) == 0 && error == 0;
  }
  close(fd);
  return open;
}

// Whether a print server may be listening, found without the CUPS library:
// a server named by the environment or a client.conf, the local scheduler's
// socket, or a local scheduler on the IPP port.
bool ServerMayBeThere() {
  const char* env = std::getenv("CUPS_SERVER");
  if (env && *env) return true;
  const char* home = std::getenv("HOME");
  if (home && *home && NamesServer(std::string(home) + "/.cups/client.conf")) return true;
  if (NamesServer("/etc/cups/client.conf")) return true;
  if (IsSocket("/run/cups/cups.sock") || IsSocket("/var/run/cups/cups.sock")) return true;
  return LocalPortOpen(kIppPort, kConnectTimeoutMs);
}

// The CUPS calls this file makes, found in the library at run time.
struct CupsApi {
  decltype(&::cupsServer) server = nullptr;
  decltype(&::ippPort) port = nullptr;
  decltype(&::cupsEncryption) encryption = nullptr;
  decltype(&::httpConnect2) connect = nullptr;
  decltype(&::ippNewRequest) new_request = nullptr;
  decltype(&::ippAddString) add_string = nullptr;
  decltype(&::cupsDoRequest) do_request = nullptr;
  decltype(&::ippFindAttribute) find_attribute = nullptr;
  decltype(&::ippFindNextAttribute) find_next_attribute = nullptr;
  decltype(&::ippGetString) get_string = nullptr;
  decltype(&::ippDelete) delete_ipp = nullptr;
  decltype(&::cupsGetNamedDest) get_named_dest = nullptr;
  decltype(&::cupsFreeDests) free_dests = nullptr;
};

template <typename F>
bool Find(void* library, const char* name, F* out) {
  *out = reinterpret_cast<F>(dlsym(library, name));
  return *out != nullptr;
}

// The library's calls; nullptr when it is missing or incomplete.
const CupsApi* Api() {
  static const CupsApi* api = []() -> const CupsApi* {
    void* library = dlopen("libcups.so.2", RTLD_NOW | RTLD_LOCAL);
    if (!library) return nullptr;
    static CupsApi a;
    bool ok = Find(library, "cupsServer", &a.server) && Find(library, "ippPort", &a.port) &&
              Find(library, "cupsEncryption", &a.encryption) &&
              Find(library, "httpConnect2", &a.connect) &&
              Find(library, "ippNewRequest", &a.new_request) &&
              Find(library, "ippAddString", &a.add_string) &&
              Find(library, "cupsDoRequest", &a.do_request) &&
              Find(library, "ippFindAttribute", &a.find_attribute) &&
              Find(library, "ippFindNextAttribute", &a.find_next_attribute) &&
              Find(library, "ippGetString", &a.get_string) &&
              Find(library, "ippDelete", &a.delete_ipp) &&
              Find(library, "cupsGetNamedDest", &a.get_named_dest) &&
              Find(library, "cupsFreeDests", &a.free_dests);
    return ok ? &a : nullptr;
  }();
  return api;
}

// The connection to the configured server, made at first use and kept for
// the process; nullptr when there is no server to ask.
http_t* Server() {
  static http_t* http = []() -> http_t* {
    if (!ServerMayBeThere()) return nullptr;
    const CupsApi* api = Api();
    if (!api) return nullptr;
    const char* server = api->server();
    if (!server || !*server) return nullptr;
    if (server[0] == '/' && !IsSocket(server)) return nullptr;
    return api->connect(server, api->port(), nullptr, AF_UNSPEC, api->encryption(), 1,
                        kConnectTimeoutMs, nullptr);
  }();
  return http;
}

// The print server's queues by name, in the server's order; empty when no
// server answers quickly.
std::vector<std::string> CupsPrinterNames() {
  std::vector<std::string> names;
  http_t* http = Server();
  if (!http) return names;
  const CupsApi& api = *Api();
  // Asked directly rather than through the destination list, which may also
  // browse the network for printers for a while.
  ipp_t* request = api.new_request(IPP_OP_CUPS_GET_PRINTERS);
  api.add_string(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", nullptr,
                 "printer-name");
  ipp_t* response = api.do_request(http, request, "/");
  if (!response) return names;
  for (ipp_attribute_t* a = api.find_attribute(response, "printer-name", IPP_TAG_NAME); a;
       a = api.find_next_attribute(response, "printer-name", IPP_TAG_NAME)) {
    const char* name = api.get_string(a, 0, nullptr);
    if (name) names.push_back(name);
  }
  api.delete_ipp(response);
  return names;
}

// The user's default destination (LPDEST/PRINTER, lpoptions, then the
// server's default); nullopt when there is none or no server answers.
std::optional<std::string> CupsDefaultPrinter() {
  http_t* http = Server();
  if (!http) return std::nullopt;
  const CupsApi& api = *Api();
  cups_dest_t* dest = api.get_named_dest(http, nullptr, nullptr);
  if (!dest) return std::nullopt;
  std::string name = dest->name ? dest->name : "";
  api.free_dests(1, dest);
  if (name.empty()) return std::nullopt;
  return name;
}

#else

std::vector<std::string> CupsPrinterNames() { return {}; }
std::optional<std::string> CupsDefaultPrinter() { return std::nullopt; }

#endif

// The CUPS queues stand for the NT family's printers; there is no 9x port
// list and no profile "device" value.
class PosixPrinterFacts : public PrinterFacts {
 public:
  std::vector<std::string> PrinterNames() override { return CupsPrinterNames(); }
  std::vector<PrinterPorts> PrinterPortList() override { return {}; }
  std::optional<std::string> EnumeratedDefaultPrinter() override { return CupsDefaultPrinter(); }
  std::string ProfileDefaultDevice() override { return std::string(); }
};

}  // namespace

PrinterFacts* NewSystemPrinterFacts() { return new PosixPrinterFacts; }

}  // namespace lw
