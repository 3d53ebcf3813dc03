#include <windows.h>

#include <string>

#include "platform/profile.h"
#include "platform/system_parts.h"

namespace lw {
namespace {

class Win32Profile : public Profile {
 public:
  // One GetPrivateProfileStringA call with an empty default and a 2048-byte
  // buffer; the result is the characters the call reports as returned.
  std::string ReadString(const std::string& file, const std::string& section,
                         const std::string& key) override {
    char buf[kMaxValue + 1];
    DWORD n = GetPrivateProfileStringA(section.c_str(), key.c_str(), "", buf, sizeof buf,
                                       file.c_str());
    return std::string(buf, n);
  }
};

}  // namespace

Profile* NewSystemProfile() { return new Win32Profile; }

}  // namespace lw
