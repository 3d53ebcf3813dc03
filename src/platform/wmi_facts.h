#ifndef LW_PLATFORM_WMI_FACTS_H_
#define LW_PLATFORM_WMI_FACTS_H_

// Properties read through Windows Management Instrumentation, for the WMI
// provider. Which object's value counts, and what a Null or a failure turns
// into, are the provider's rules (src/tokens/). Texts are 8-bit in the
// system's ANSI code page. A call never throws; a fake may throw to stand for
// an error raised inside it.

#include <optional>
#include <string>
#include <vector>

namespace lw {

class WmiFacts {
 public:
  virtual ~WmiFacts() = default;

  // The value of `property` of every object of "SELECT * FROM `class_name`"
  // in "root\cimv2" on `server` (empty: the local computer), in the object
  // set's order, each converted to text or nullopt for a Null value; an empty
  // set gives an empty list. Each call makes its own connection and releases
  // it (COM must be initialised on the thread). nullopt for the whole answer
  // when anything fails (no WMI, COM not usable, the class or property
  // unknown, a value that cannot be converted to text). POSIX: from /sys/class/dmi/id
  // (Win32_BIOS SerialNumber: product_serial, Win32_BIOS Manufacturer:
  // bios_vendor, Win32_ComputerSystem Model: product_name; one value), nullopt
  // when unreadable or for anything else.
  virtual std::optional<std::vector<std::optional<std::string>>> WmiPropertyValues(
      const std::string& server, const std::string& class_name, const std::string& property) = 0;

  // False when the build has no WMI (POSIX): a job's WMI test is then
  // refused, never taken for a query that returns nothing.
  virtual bool HasWmi() = 0;

  // Whether the WQL `query` (ANSI text) on the local computer's "root\cimv2"
  // returns at least one object; only the first is asked for. nullopt when
  // the query cannot be run (no WMI, COM not usable, a query WMI refuses).
  virtual std::optional<bool> WmiQueryHasRow(const std::string& query) = 0;
};

}  // namespace lw

#endif  // LW_PLATFORM_WMI_FACTS_H_
