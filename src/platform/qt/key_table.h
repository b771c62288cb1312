// The one table from Qt keys to virtual-key codes.
#pragma once

#include <cstdint>

namespace carrier::qt {

// The virtual-key code of a Qt key (keypad keys with keypad set); 0 for a
// key the table does not know.
int32_t virtualKey(int qtKey, bool keypad);

}  // namespace carrier::qt
