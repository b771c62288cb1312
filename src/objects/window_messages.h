// The message statements (process, post, send, remove) on the engine's own
// message pump, and the functions that read the last mouse position. None
// of them needs the window system: without a graphical object they run on
// the poll-based pump alone.
#pragma once

#include <cstdint>

namespace carrier {

class Runtime;
struct Evaluation;

// Handles everything pending once (queued messages, due timers, ready
// descriptor watches, the window system's own events when it is loaded),
// then raises the error an untrapped handler left meanwhile.
void processMessages(Runtime& rt);

// A number operand of a message statement as the 32 bits a message
// carries: values up to 2^32 - 1 wrap to their signed pattern; beyond the
// 32-bit range the invalid-operation error.
int32_t messageWord(double value);

void execProcessMessages(Runtime& rt);  // process everything pending
void execPostMessage(Runtime& rt);      // E window, E message, E wParam, E lParam
void execSendMessage(Runtime& rt);      // E window, E message, E wParam, E lParam
void execRemoveMessage(Runtime& rt);    // E window, E message

void fnLastMouseX(Runtime& rt, Evaluation& ev);  // X of the last mouse event
void fnLastMouseY(Runtime& rt, Evaluation& ev);  // Y of the last mouse event

}  // namespace carrier
