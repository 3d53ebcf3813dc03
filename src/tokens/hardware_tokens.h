#ifndef LW_TOKENS_HARDWARE_TOKENS_H_
#define LW_TOKENS_HARDWARE_TOKENS_H_

// The pieces of the adapter, display and WMI providers that the tests reach
// directly. The providers themselves are declared in providers.h.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/adapter_facts.h"

namespace lw {

class DisplayFacts;
class WmiFacts;

// The display mode.
struct tmoderec {
  uint32_t ModeHeight = 0;
  uint32_t ModeWidth = 0;
  uint32_t ModeBits = 0;
  uint32_t ModeFrequency = 0;
};

// Six bytes as "%2.2X-%2.2X-..." (capital hexadecimal digits, 17 characters).
std::string FormatAdapterAddress(const AdapterAddress& address);

// Empties `list` and appends the address text of every adapter that answers,
// in LANA order; the list stays empty when NetBIOS is not available.
void ListAdapterAddresses(AdapterFacts& adapters, std::vector<std::string>& list);

// Fills `mode` from the current display settings; leaves it unchanged when
// they cannot be read.
void ReadDisplayMode(DisplayFacts& display, tmoderec& mode);

// The value of `property` of the last object of class `class_name` on
// `server` (empty: the local computer) as text; empty for a Null value, an
// empty set or any failure.
std::string QueryWmiProperty(WmiFacts& wmi, const std::string& server,
                             const std::string& class_name, const std::string& property);

}  // namespace lw

#endif  // LW_TOKENS_HARDWARE_TOKENS_H_
