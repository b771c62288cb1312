// The base of every object in an ObjectTable or a fixed table of objects.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/peer.h"

namespace carrier {

class ObjectInstance {
 public:
  explicit ObjectInstance(uint8_t kind) : kind_(kind) {}
  virtual ~ObjectInstance() = default;
  ObjectInstance(const ObjectInstance&) = delete;
  ObjectInstance& operator=(const ObjectInstance&) = delete;

  uint8_t kind() const { return kind_; }

  // The Tag property: the object's index when it was created, for the kinds
  // that carry one (the event handlers find their handler slots through it).
  int32_t tag = 0;

  // The object's window, timer or other native resource, when it has one.
  std::unique_ptr<PlatformPeer> peer;

 private:
  uint8_t kind_;
};

// The object of a kind whose instances need the window system or another
// subsystem not built yet: it holds the index bookkeeping (Tag, table
// position), so that indices come out as they will with the real objects.
class PlaceholderObject final : public ObjectInstance {
 public:
  using ObjectInstance::ObjectInstance;
};

}  // namespace carrier
