#ifndef LW_PLATFORM_OS_FACTS_H_
#define LW_PLATFORM_OS_FACTS_H_

// What the operating system says of itself, for the OS tokens. A call never
// throws; a fake may throw to stand for an error raised inside it.

#include <string>

namespace lw {

// Each field empty when the system does not say it.
struct OsDescription {
  std::string version;       // "10.0": the major and minor version
  std::string build;         // "19045": the build number
  std::string edition;       // "Professional"
  std::string architecture;  // the machine's own, not the program's: "x64", "x86", "ARM64"
};

class OsFacts {
 public:
  virtual ~OsFacts() = default;

  // Windows: RtlGetVersion (which, unlike GetVersionEx, no manifest bends)
  // for the version and build; the EditionID value (ProductName when there
  // is none) of HKLM\SOFTWARE\Microsoft\Windows NT\CurrentVersion in the
  // 64-bit view; GetNativeSystemInfo for the architecture (a 32-bit program
  // on 64-bit Windows says "x64"). POSIX: uname(2): the release's first two
  // numbers, the release as a whole, the system's name ("Linux") and the
  // machine mapped to the Windows names (x86_64 "x64", i386…i686 "x86",
  // aarch64 "ARM64"; any other machine name as it is).
  virtual OsDescription Describe() = 0;
};

}  // namespace lw

#endif  // LW_PLATFORM_OS_FACTS_H_
