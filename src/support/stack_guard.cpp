#include "support/stack_guard.h"

#include <pthread.h>
#include <sys/resource.h>

#include <algorithm>

#include "support/errors.h"

namespace carrier {

namespace {
// Room kept free below the limit for raising and reporting the error.
constexpr uintptr_t kReserve = 512 * 1024;
// Never plan on more stack than this, even when the limit is "unlimited".
constexpr uintptr_t kMaxUse = uintptr_t{1} << 30;
}  // namespace

void StackGuard::arm() {
  uintptr_t here = reinterpret_cast<uintptr_t>(__builtin_frame_address(0));
  uintptr_t low = 0;
  pthread_attr_t attr;
  if (pthread_getattr_np(pthread_self(), &attr) == 0) {
    void* address = nullptr;
    size_t size = 0;
    if (pthread_attr_getstack(&attr, &address, &size) == 0) low = reinterpret_cast<uintptr_t>(address);
    pthread_attr_destroy(&attr);
  }
  if (low == 0 || low >= here) {
    rlimit limit{};
    uintptr_t size = 8u << 20;
    if (getrlimit(RLIMIT_STACK, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY)
      size = limit.rlim_cur;
    low = here - std::min<uintptr_t>(size, here);
  }
  low = std::max(low, here - std::min(kMaxUse, here));
  limit_ = low + kReserve;
}

void StackGuard::overflow() { errors::stackOverflow(); }

}  // namespace carrier
