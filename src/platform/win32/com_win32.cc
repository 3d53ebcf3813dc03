#include <objbase.h>
#include <windows.h>

#include "platform/com.h"
#include "platform/system_parts.h"

namespace lw {
namespace {

class Win32Com : public Com {
 public:
  void Initialize() override { (void)CoInitialize(nullptr); }
  void Uninitialize() override { CoUninitialize(); }
};

}  // namespace

Com* NewSystemCom() { return new Win32Com; }

}  // namespace lw
