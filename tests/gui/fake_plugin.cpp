// A plug-in built for another interface version, for the loader's refusal.
#include <cstdint>

extern "C" __attribute__((visibility("default"))) int32_t carrierWindowSystemAbi() {
  return 999;
}

extern "C" __attribute__((visibility("default"))) void* carrierCreateWindowSystem(int32_t) {
  return nullptr;
}
