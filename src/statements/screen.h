// The cursor statements: the application's cursor and the registration of
// cursor handles under cursor numbers. Both load the window system.
#pragma once

namespace carrier {

class Runtime;

// SubMouseCursor: E cursor; the application's cursor becomes the value's
// low 16 bits as a signed cursor number.
void execMouseCursor(Runtime& rt);
// SubLoadCursor: E number, E handle; registers the handle under the number
// (handle 0 removes it).
void execLoadCursor(Runtime& rt);

}  // namespace carrier
