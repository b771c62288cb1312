// The platform side of an object (its window, timer or native resource),
// owned by the object and destroyed with it.
#pragma once

namespace carrier {

// The base of every back end's per-object state.
class PlatformPeer {
 public:
  virtual ~PlatformPeer() = default;
};

}  // namespace carrier
