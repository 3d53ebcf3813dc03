#ifndef LW_PLATFORM_WIN32_SYSTEM_FACTS_WIN32_H_
#define LW_PLATFORM_WIN32_SYSTEM_FACTS_WIN32_H_

// The parts of the Win32 system facts that live in files of their own.

#include <optional>
#include <string>
#include <vector>

#include "platform/system_facts.h"

namespace lw {

// NetBIOS adapter addresses (system_facts_netbios_win32.cc).
std::optional<std::vector<AdapterAddress>> NetbiosAdapterAddresses();

// One WMI property of every object of a class (system_facts_wmi_win32.cc).
std::optional<std::vector<std::optional<std::string>>> WmiQueryPropertyValues(
    const std::string& server, const std::string& class_name, const std::string& property);

}  // namespace lw

#endif  // LW_PLATFORM_WIN32_SYSTEM_FACTS_WIN32_H_
