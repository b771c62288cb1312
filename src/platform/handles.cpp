/*
 * Hands out handle numbers from a rolling counter and keeps each live one in a map with its type
 * and payload. Lookups and updates must name the matching type, while release goes by the number
 * alone.
 */
#include "platform/handles.h"

namespace carrier {

int32_t HandleTable::allocate(HandleType type, uintptr_t payload) {
  // This also guarantees that the search below ends: with every number live it would go round
  // forever.
  if (live_.size() >= kCapacity) return 0;
  // Compares before adding, so 0x7FFFFFFC goes back to 0x00010004 and the sum cannot overflow.
  auto advance = [](int32_t n) { return n >= kLastHandle ? kFirstHandle : n + kStep; };
  // Numbers set from outside the range or off the step start again at the base.
  if (next_ < kFirstHandle || next_ > kLastHandle || (next_ - kFirstHandle) % kStep != 0)
    next_ = kFirstHandle;
  while (live_.contains(next_)) next_ = advance(next_);
  int32_t handle = next_;
  // Stepping past the new number keeps it from being reissued as soon as it is released.
  next_ = advance(next_);
  live_.emplace(handle, Entry{type, payload});
  return handle;
}

std::optional<uintptr_t> HandleTable::lookup(int32_t handle, HandleType type) const {
  auto found = live_.find(handle);
  if (found == live_.end() || found->second.type != type) return std::nullopt;
  return found->second.payload;
}

bool HandleTable::update(int32_t handle, HandleType type, uintptr_t payload) {
  auto found = live_.find(handle);
  if (found == live_.end() || found->second.type != type) return false;
  found->second.payload = payload;
  return true;
}

bool HandleTable::release(int32_t handle) {
  return live_.erase(handle) > 0;
}

std::optional<HandleType> HandleTable::typeOf(int32_t handle) const {
  auto found = live_.find(handle);
  if (found == live_.end()) return std::nullopt;
  return found->second.type;
}

}  // namespace carrier
