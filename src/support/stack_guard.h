// Native stack protection: nested runs and evaluations are plain recursion,
// so each entry checks that enough native stack remains and raises the
// platform's stack-overflow error instead of letting the process die.
#pragma once

#include <cstdint>

namespace carrier {

class StackGuard {
 public:
  // Arms the guard for the calling thread, whose stack may grow down to
  // stackEnd (the platform's threadStackEnd); call on the thread that will
  // run. The check then raises while a reserve for the report remains.
  void arm(uintptr_t stackEnd);
  void check() {
    if (reinterpret_cast<uintptr_t>(__builtin_frame_address(0)) < limit_) overflow();
  }
  // How often the guard raised: the depth where the native stack ends
  // depends on the build, not on the program (the differential fuzz target
  // compares no run that met it).
  int64_t trips() const { return trips_; }

 private:
  [[noreturn]] void overflow();
  uintptr_t limit_ = 0;
  int64_t trips_ = 0;
};

}  // namespace carrier
