// The run time's random generator: one 32-bit seed, 0 at program start,
// advanced as seed x 134775813 + 1 modulo 2^32 before every number.
#pragma once

#include <cstdint>

namespace carrier {

struct RandomGenerator {
  uint32_t seed = 0;

  uint32_t advance() {
    seed = seed * 134775813u + 1u;
    return seed;
  }
  // 0 <= result < 1: the new seed / 2^32.
  double nextFraction() { return advance() / 4294967296.0; }
  // The upper 32 bits of range (taken as unsigned) x the new seed, read as a
  // signed 32-bit integer: 0..range-1 for range >= 1.
  int32_t nextBelow(int32_t range) {
    uint64_t product = static_cast<uint64_t>(static_cast<uint32_t>(range)) * advance();
    return static_cast<int32_t>(static_cast<uint32_t>(product >> 32));
  }
};

}  // namespace carrier
