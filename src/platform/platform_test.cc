#include "platform/platform.h"

#include <gtest/gtest.h>

namespace lw {
namespace {

TEST(PlatformTest, ScopedPlatformInstallsAndRestores) {
  Platform& system = Sys();
  Platform fake;
  {
    ScopedPlatform scope(fake);
    EXPECT_EQ(&Sys(), &fake);
  }
  EXPECT_EQ(&Sys(), &system);
}

}  // namespace
}  // namespace lw
