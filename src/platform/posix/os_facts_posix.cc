// The OS facts through uname(2).
#include <sys/utsname.h>

#include <cctype>
#include <string>

#include "platform/os_facts.h"
#include "platform/system_parts.h"

namespace lw {
namespace {

// "6.1" of "6.1.0-18-amd64": the leading digits and the one dot between
// the first two numbers.
std::string FirstTwoNumbers(const std::string& release) {
  size_t end = 0;
  int dots = 0;
  while (end < release.size()) {
    const char c = release[end];
    if (c == '.' && ++dots == 2) break;
    if (c != '.' && !std::isdigit(static_cast<unsigned char>(c))) break;
    ++end;
  }
  std::string text = release.substr(0, end);
  if (!text.empty() && text.back() == '.') text.pop_back();
  return text;
}

std::string ArchitectureName(const std::string& machine) {
  if (machine == "x86_64" || machine == "amd64") return "x64";
  if (machine.size() == 4 && machine[0] == 'i' && machine.compare(2, 2, "86") == 0) return "x86";
  if (machine == "aarch64" || machine == "arm64") return "ARM64";
  return machine;
}

class PosixOsFacts : public OsFacts {
 public:
  OsDescription Describe() override {
    struct utsname names;
    if (uname(&names) != 0) return OsDescription{};
    return OsDescription{FirstTwoNumbers(names.release), names.release, names.sysname,
                         ArchitectureName(names.machine)};
  }
};

}  // namespace

OsFacts* NewSystemOsFacts() { return new PosixOsFacts; }

}  // namespace lw
