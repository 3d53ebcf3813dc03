#include <windows.h>

#include <string>
#include <vector>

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

  std::vector<std::string> SectionNames(const std::string& file) override {
    return ReadList([&](char* buf, DWORD size) {
      return GetPrivateProfileSectionNamesA(buf, size, file.c_str());
    });
  }

  // The key enumeration: GetPrivateProfileStringA with no key name.
  std::vector<std::string> KeyNames(const std::string& file, const std::string& section) override {
    return ReadList([&](char* buf, DWORD size) {
      return GetPrivateProfileStringA(section.c_str(), nullptr, "", buf, size, file.c_str());
    });
  }

 private:
  // Calls `read` with a buffer large enough for the whole list (a list that
  // fills the buffer up to its last two characters may have been cut), then
  // splits the characters it reports at their zero characters. The count is
  // what separates the items: a key with an empty name shows as two zero
  // characters in a row, which a walk to the first double zero would take
  // for the end.
  template <typename Read>
  static std::vector<std::string> ReadList(Read read) {
    std::vector<char> buf(4096);
    DWORD n = 0;
    for (;;) {
      n = read(buf.data(), static_cast<DWORD>(buf.size()));
      if (n + 2 < buf.size() || buf.size() >= (64u << 20)) break;
      buf.resize(buf.size() * 4);
    }
    std::vector<std::string> names;
    size_t start = 0;
    for (size_t i = 0; i < n; ++i) {
      if (buf[i] != '\0') continue;
      names.emplace_back(buf.data() + start, i - start);
      start = i + 1;
    }
    if (start < n) names.emplace_back(buf.data() + start, n - start);
    return names;
  }
};

}  // namespace

Profile* NewSystemProfile() { return new Win32Profile; }

}  // namespace lw
