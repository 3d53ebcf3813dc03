// Network adapter, display and WMI tokens.
#include "tokens/hardware_tokens.h"

#include <algorithm>
#include <cstdio>
#include <exception>
#include <optional>
#include <string>
#include <vector>

#include "platform/adapter_facts.h"
#include "platform/display_facts.h"
#include "platform/os_facts.h"
#include "platform/wmi_facts.h"
#include "tokens/providers.h"
#include "tokens/token_table.h"

namespace lw {
namespace {

constexpr char kInvalidMac[] = "Invalid_MAC";

unsigned char Fold(unsigned char c) {
  return (c >= 'a' && c <= 'z') ? static_cast<unsigned char>(c - ('a' - 'A')) : c;
}

// Case-insensitive order, as the token table sorts; for address texts this
// is the ascending order of their six bytes.
bool TextBefore(const std::string& a, const std::string& b) {
  return std::lexicographical_compare(
      a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        return Fold(static_cast<unsigned char>(x)) < Fold(static_cast<unsigned char>(y));
      });
}

void SortTexts(std::vector<std::string>& list) { std::stable_sort(list.begin(), list.end(), TextBefore); }

// Marks repeats, the all-zero address and addresses starting "18" as
// invalid. Only done with two or more texts: a single address is taken
// whatever it is.
void MarkInvalid(std::vector<std::string>& list) {
  if (list.size() < 2) return;
  std::string kept = list[0];
  for (size_t i = 1; i < list.size(); ++i) {
    if (list[i] == kept) {
      list[i] = kInvalidMac;
    } else {
      kept = list[i];
    }
  }
  for (std::string& text : list) {
    if (text == "00-00-00-00-00-00") text = kInvalidMac;
    if (text.compare(0, 2, "18") == 0) text = kInvalidMac;
  }
}

}  // namespace

std::string FormatAdapterAddress(const AdapterAddress& a) {
  char text[32];
  std::snprintf(text, sizeof text, "%2.2X-%2.2X-%2.2X-%2.2X-%2.2X-%2.2X", a[0], a[1], a[2], a[3],
                a[4], a[5]);
  return text;
}

void ListAdapterAddresses(AdapterFacts& adapters, std::vector<std::string>& list) {
  list.clear();
  std::optional<std::vector<AdapterAddress>> addresses = adapters.AdapterAddresses();
  if (!addresses) return;
  for (const AdapterAddress& a : *addresses) list.push_back(FormatAdapterAddress(a));
}

void AddAdapterTokens(TokenTable& table, AdapterFacts& adapters) {
  std::vector<std::string> list;
  ListAdapterAddresses(adapters, list);
  SortTexts(list);
  MarkInvalid(list);
  // No adapter answered (or NetBIOS is missing): no adapter token at all.
  if (list.empty()) return;
  list.erase(std::remove(list.begin(), list.end(), kInvalidMac), list.end());
  SortTexts(list);
  try {
    if (list.empty()) list.push_back(std::string());
    const size_t count = std::min<size_t>(list.size(), 3);
    for (size_t i = 0; i < count; ++i) {
      table.Add("#MACADDRESS" + std::to_string(i + 1) + "#", list[i]);
    }
  } catch (const std::exception&) {
    // The entries already added stay.
  }
}

void ReadDisplayMode(DisplayFacts& display, tmoderec& mode) {
  std::optional<DisplayModeFacts> facts = display.DisplayMode();
  if (!facts) return;
  mode.ModeWidth = facts->width;
  mode.ModeHeight = facts->height;
  mode.ModeBits = facts->bits;
  mode.ModeFrequency = facts->frequency;
}

void AddDisplayTokens(TokenTable& table, DisplayFacts& display) {
  tmoderec mode;
  ReadDisplayMode(display, mode);
  table.Add("#VIDEORES#", std::to_string(mode.ModeWidth) + "x" + std::to_string(mode.ModeHeight));
  table.Add("#VIDFREQ#", std::to_string(mode.ModeFrequency) + "Hz");
  table.Add("#VIDDEPTH#", std::to_string(mode.ModeBits) + " bits");
}

void AddOsTokens(TokenTable& table, OsFacts& os) {
  // One call gives all four: a missing fact is an empty value, so a
  // condition on it is false rather than left unexpanded.
  const OsDescription d = os.Describe();
  table.Add("#OSVERSION#", d.version);
  table.Add("#OSBUILD#", d.build);
  table.Add("#OSEDITION#", d.edition);
  table.Add("#OSARCH#", d.architecture);
}

std::string QueryWmiProperty(WmiFacts& wmi, const std::string& server,
                             const std::string& class_name, const std::string& property) {
  try {
    auto values = wmi.WmiPropertyValues(server, class_name, property);
    if (!values) return std::string();
    // Every object overwrites the result: the last one in the set decides.
    std::string result;
    for (const std::optional<std::string>& v : *values) result = v.value_or(std::string());
    return result;
  } catch (const std::exception&) {
    return std::string();
  }
}

namespace {

// The WMI tokens: each one query of its own.
struct WmiRow {
  const char* token;
  const char* class_name;
  const char* property;
};

constexpr WmiRow kWmiRows[] = {
    {"#SERIALNUM#", "Win32_BIOS", "SerialNumber"},
    {"#MANUFACTURER#", "Win32_BIOS", "Manufacturer"},
    {"#MODEL#", "Win32_ComputerSystem", "Model"},
};

void AddWmiRow(TokenTable& table, const WmiRow& row, WmiFacts& wmi) {
  table.Add(row.token, QueryWmiProperty(wmi, "", row.class_name, row.property));
}

}  // namespace

void AddWmiTokens(TokenTable& table, WmiFacts& wmi) {
  for (const WmiRow& row : kWmiRows) AddWmiRow(table, row, wmi);
}

std::vector<TokenProvider> WmiTokenProviders() {
  std::vector<TokenProvider> providers;
  for (const WmiRow& row : kWmiRows) {
    providers.push_back(TokenProvider{
        std::string("wmi: ") + row.token, &TokenOptions::wmi_tokens,
        [&row](TokenTable& t, ProviderContext& c) { AddWmiRow(t, row, *c.services.wmi); },
        {row.token}});
  }
  return providers;
}

}  // namespace lw
