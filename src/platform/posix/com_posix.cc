#include "platform/com.h"
#include "platform/system_parts.h"

namespace lw {
namespace {

// There is no COM on POSIX; the apartment calls keep their place in the run.
class PosixCom : public Com {
 public:
  void Initialize() override {}
  void Uninitialize() override {}
};

}  // namespace

Com* NewSystemCom() { return new PosixCom; }

}  // namespace lw
