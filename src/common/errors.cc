#include "common/errors.h"

namespace lw {

// Not inlined, so that the return address is the place that raised the error.
__attribute__((noinline)) LwError::LwError(const char* class_name, const std::string& message)
    : std::runtime_error(message),
      class_name_(class_name),
      address_(reinterpret_cast<uintptr_t>(__builtin_return_address(0))) {}

}  // namespace lw
