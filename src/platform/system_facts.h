#ifndef LW_PLATFORM_SYSTEM_FACTS_H_
#define LW_PLATFORM_SYSTEM_FACTS_H_

namespace lw {

// What the token providers ask of the system (drives, names, printers,
// network, registry, keyboard, adapters, display, WMI, special folders).
class SystemFacts {
 public:
  virtual ~SystemFacts() = default;
};

}  // namespace lw

#endif  // LW_PLATFORM_SYSTEM_FACTS_H_
