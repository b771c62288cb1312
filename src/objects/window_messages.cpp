// Message statements. Window handles are the handle table's; a handle that
// is no window of ours is ignored (there are no other programs' windows to
// reach). A message sent to one of our windows runs its procedure at once
// (the hooked procedure of a form among them); a posted one waits for the
// next statement that processes messages.
#include "objects/window_messages.h"

#include <cmath>

#include "core/numeric.h"
#include "core/runtime.h"
#include "exec/events.h"
#include "expr/evaluator.h"
#include "objects/event_state.h"
#include "platform/message_pump.h"

namespace carrier {

int32_t messageWord(double value) {
  double whole = std::trunc(value);
  if (whole >= 2147483648.0 && whole < 4294967296.0)
    return static_cast<int32_t>(static_cast<uint32_t>(whole));
  return truncToInt(value);
}

void processMessages(Runtime& rt) {
  rt.flushOutput();
  rt.pump.processPending();
  raisePendingEvent(rt);
}

namespace {

int32_t wordOperand(Runtime& rt) {
  evaluateScratch(rt);
  return messageWord(rt.scratch.number);
}

WindowMessage messageOperands(Runtime& rt) {
  WindowMessage message;
  message.window = wordOperand(rt);
  message.message = static_cast<uint32_t>(wordOperand(rt));
  message.wParam = wordOperand(rt);
  message.lParam = wordOperand(rt);
  return message;
}

}  // namespace

void execProcessMessages(Runtime& rt) {
  processMessages(rt);
}

void execPostMessage(Runtime& rt) {
  WindowMessage message = messageOperands(rt);
  // NOTE: a handle that is no window of ours (another program's, or the
  // broadcast handle) reaches nobody; the failure is not reported.
  rt.pump.post(message);
}

void execSendMessage(Runtime& rt) {
  WindowMessage message = messageOperands(rt);
  rt.flushOutput();
  rt.pump.send(message);  // the result is discarded; another handle is ignored
  raisePendingEvent(rt);
}

// Removes the first queued message of that number for that window (0: any
// window and the thread's own). A removed WM_QUIT is posted again, so that
// the request to end is not lost.
void execRemoveMessage(Runtime& rt) {
  int32_t window = wordOperand(rt);
  auto number = static_cast<uint32_t>(wordOperand(rt));
  std::optional<WindowMessage> removed = rt.pump.peek(MessageFilter{window, number, number}, true);
  if (removed && removed->message == MessagePump::kQuitMessage) rt.pump.postQuit(removed->wParam);
}

void fnLastMouseX(Runtime& rt, Evaluation& ev) {
  ev.pushNumber(rt.events.lastMousePosition.x);
}

void fnLastMouseY(Runtime& rt, Evaluation& ev) {
  ev.pushNumber(rt.events.lastMousePosition.y);
}

}  // namespace carrier
