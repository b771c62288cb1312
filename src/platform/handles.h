// The one handle table: 32-bit handle numbers of our own for windows,
// menus, device contexts, fonts, icons, cursors, bitmaps, regions, global
// memory blocks and modules, so that member reads, compatibility entry
// points and function results agree, and no native pointer is ever shown
// to a program.
#pragma once

#include <cstdint>
#include <optional>
#include <unordered_map>

namespace carrier {

enum class HandleType : uint8_t {
  Window,
  Menu,
  DeviceContext,
  Font,
  Icon,
  Cursor,
  Bitmap,
  Region,
  GlobalMemory,
  Module,
};

// Numbers are positive as signed 32-bit values, multiples of 4 from a base
// (so they look like handles), distinct across types, never 0, and never
// reused while alive: the counter skips live numbers when it wraps.
class HandleTable {
 public:
  static constexpr int32_t kFirstHandle = 0x00010004;
  static constexpr int32_t kLastHandle = 0x7FFFFFFC;
  static constexpr int32_t kStep = 4;

  // A new handle for payload (a pointer or number the owner keeps), or 0
  // when every number is in use.
  int32_t allocate(HandleType type, uintptr_t payload);
  int32_t allocatePointer(HandleType type, const void* payload) {
    return allocate(type, reinterpret_cast<uintptr_t>(payload));
  }
  // The payload of a live handle of that type; nothing for a dead handle,
  // one of another type, or 0.
  std::optional<uintptr_t> lookup(int32_t handle, HandleType type) const;
  // Replaces the payload of a live handle of that type; false otherwise.
  bool update(int32_t handle, HandleType type, uintptr_t payload);
  // Ends a handle; false when it was not alive.
  bool release(int32_t handle);
  // The type of a live handle.
  std::optional<HandleType> typeOf(int32_t handle) const;
  size_t liveCount() const { return live_.size(); }

  // Moves the counter (tests use it to reach the wrap).
  void setNextForTesting(int32_t next) { next_ = next; }

 private:
  struct Entry {
    HandleType type;
    uintptr_t payload;
  };
  static constexpr size_t kCapacity = (kLastHandle - kFirstHandle) / kStep + 1;
  std::unordered_map<int32_t, Entry> live_;
  int32_t next_ = kFirstHandle;
};

}  // namespace carrier
