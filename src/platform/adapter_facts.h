#ifndef LW_PLATFORM_ADAPTER_FACTS_H_
#define LW_PLATFORM_ADAPTER_FACTS_H_

// The network adapters' hardware addresses, for the adapter provider. Sorting,
// marking repeats and invalid addresses and numbering are the provider's
// rules (src/tokens/). A call never throws; a fake may throw to stand for an
// error raised inside it.

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace lw {

// The six bytes of a network adapter's address.
using AdapterAddress = std::array<uint8_t, 6>;

class AdapterFacts {
 public:
  virtual ~AdapterFacts() = default;

  // The address of every NetBIOS adapter that answers the adapter status
  // query for the local name, in the order of the enumerated LANA numbers;
  // an adapter whose reset or status query fails is skipped. nullopt when
  // NetBIOS is not available or the enumeration fails. POSIX: the
  // interfaces' hardware addresses (loopback and interfaces without one
  // skipped), in interface order.
  virtual std::optional<std::vector<AdapterAddress>> AdapterAddresses() = 0;
};

}  // namespace lw

#endif  // LW_PLATFORM_ADAPTER_FACTS_H_
