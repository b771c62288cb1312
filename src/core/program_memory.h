// The program-visible memory that the map of listed blocks does not hold.
#pragma once

#include <cstdint>

namespace carrier {

class Runtime;

// True when one of the program's strings, fixed-length strings (up to the
// room kept for their declared length) or record instances holds the whole
// range. These change too often to be listed block by block, so raw writes
// that miss the listed blocks look here; the search visits every such
// store once.
bool storesHold(const Runtime& rt, uint64_t address, uint64_t count);

}  // namespace carrier
