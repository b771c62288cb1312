// Native stack protection: nested runs and evaluations are plain recursion,
// so each entry checks that enough native stack remains and raises the
// platform's stack-overflow error instead of letting the process die.
#pragma once

#include <cstdint>

namespace carrier {

class StackGuard {
 public:
  // Measures the current thread's stack; call on the thread that will run.
  void arm();
  void check() const {
    if (reinterpret_cast<uintptr_t>(__builtin_frame_address(0)) < limit_) overflow();
  }

 private:
  [[noreturn]] static void overflow();
  uintptr_t limit_ = 0;
};

}  // namespace carrier
