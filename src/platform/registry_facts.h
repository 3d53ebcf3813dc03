#ifndef LW_PLATFORM_REGISTRY_FACTS_H_
#define LW_PLATFORM_REGISTRY_FACTS_H_

// Text values of the machine's registry, which the system provider (the
// registered owner and organisation) and the folder provider (the program
// files folders) read. Texts are 8-bit in the system's ANSI code page, cut at
// the first zero character. A call never throws; a fake may throw to stand
// for an error raised inside it.

#include <string>

namespace lw {

// A registry value as typed data.
struct RegistryValue {
  enum class Kind {
    kMissing,  // the key cannot be opened, the value is absent, or the read failed
    kText,     // REG_SZ or REG_EXPAND_SZ: `text` exactly as stored (not expanded)
    kOther,    // present, of another type
  };
  Kind kind = Kind::kMissing;
  std::string text;
};

class RegistryFacts {
 public:
  virtual ~RegistryFacts() = default;

  // The value `name` under HKEY_LOCAL_MACHINE\`key`, read afresh with read
  // access only; a value that is not text is never read. POSIX: always
  // kMissing.
  virtual RegistryValue MachineRegistryValue(const std::string& key, const std::string& name) = 0;
};

}  // namespace lw

#endif  // LW_PLATFORM_REGISTRY_FACTS_H_
