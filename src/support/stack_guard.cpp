#include "support/stack_guard.h"

#include <algorithm>

#include "support/errors.h"

namespace carrier {

namespace {
// Room kept free below the limit for raising and reporting the error.
constexpr uintptr_t kReserve = 512 * 1024;
// Never plan on more stack than this, even when the limit is "unlimited".
constexpr uintptr_t kMaxUse = uintptr_t{1} << 30;
}  // namespace

void StackGuard::arm(uintptr_t stackEnd) {
  uintptr_t here = reinterpret_cast<uintptr_t>(__builtin_frame_address(0));
  uintptr_t low = stackEnd < here ? stackEnd : 0;
  low = std::max(low, here - std::min(kMaxUse, here));
  limit_ = low + kReserve;
}

void StackGuard::overflow() {
  ++trips_;
  errors::stackOverflow();
}

}  // namespace carrier
