// The three WMI properties the tokens use, from the kernel's copy of the
// firmware's DMI tables. Nothing else of WMI has a counterpart here.
#include <string>
#include <vector>

#include "platform/posix/first_line.h"
#include "platform/system_parts.h"
#include "platform/wmi_facts.h"

namespace lw {
namespace {

class PosixWmiFacts : public WmiFacts {
 public:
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
  bool HasWmi() override { return false; }
  std::optional<bool> WmiQueryHasRow(const std::string&) override { return std::nullopt; }
};

}  // namespace

WmiFacts* NewSystemWmiFacts() { return new PosixWmiFacts; }

}  // namespace lw
