#include "platform/platform.h"

namespace lw {

namespace {
Platform* g_installed = nullptr;
}  // namespace

Platform& Sys() { return g_installed ? *g_installed : SystemPlatform(); }

ScopedPlatform::ScopedPlatform(Platform& platform) : previous_(g_installed) {
  g_installed = &platform;
}

ScopedPlatform::~ScopedPlatform() { g_installed = previous_; }

}  // namespace lw
