// Figures of the message pump in one process, beside the raw system call:
// a bare poll() of one descriptor without waiting; SubProcessMessages with
// nothing pending; a post, a pass of the pump and a window procedure that
// runs a program handler with an empty body; a send to that procedure; and
// a timer tick that runs the same handler. Prints one line per figure, in
// nanoseconds per operation (the best of five rounds).
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <vector>

#include "core/opcodes.h"
#include "core/runtime.h"
#include "exec/events.h"
#include "image/program.h"
#include "objects/window_messages.h"
#include "payload_builder.h"
#include "platform/handles.h"
#include "platform/message_pump.h"
#include "platform/process_setup.h"
#include "platform/stdio.h"

using namespace carrier;

namespace {

double bestNanoseconds(long count, const std::function<void()>& operation) {
  double best = 1e30;
  for (int round = 0; round < 5; ++round) {
    auto start = std::chrono::steady_clock::now();
    for (long k = 0; k < count; ++k) operation();
    std::chrono::duration<double, std::nano> spent = std::chrono::steady_clock::now() - start;
    best = std::min(best, spent.count() / static_cast<double>(count));
  }
  return best;
}

}  // namespace

int main() {
  constexpr long kCount = 1'000'000;
  StringSink out, err;
  StringSource in;
  Runtime rt({&out, &err, &in});
  rt.stack.arm(threadStackEnd());
  // A payload whose main stream ends at once; an empty handler follows.
  test::Code code;
  // The trailing bytes keep the return statement off the end of the stream.
  code.op(OpEndBlock).label("empty").dword(0).op(OpReturn).byte(0).dword(0);
  bool runMain = loadPayload(rt, test::Payload().main(code).build());
  runLoadedProgram(rt, runMain);
  const CodePosition handler = 6;  // main stream at 5: OpEndBlock, then the handler's record
  CurrentRuntimeScope running(rt);
  if (!dispatchEvent(rt, handler, {}, EventMode::Trapped)) {
    std::fprintf(stderr, "pump_figures: the empty handler does not run\n");
    return 1;
  }

  int fds[2];
  if (::pipe(fds) != 0) return 1;
  pollfd watched{fds[0], POLLIN, 0};
  double poll0 = bestNanoseconds(kCount, [&] { ::poll(&watched, 1, 0); });
  double idle = bestNanoseconds(kCount, [&] { processMessages(rt); });

  int32_t window = rt.handles.allocate(HandleType::Window, 0);
  rt.pump.setProcedure(window, [&](const WindowMessage& m) {
    EventArgument arguments[4] = {
        EventArgument::ofNumber(m.window), EventArgument::ofNumber(m.message),
        EventArgument::ofNumber(m.wParam), EventArgument::ofNumber(m.lParam)};
    dispatchEvent(rt, handler, arguments, EventMode::Untrapped);
    return 0;
  });
  double posted = bestNanoseconds(kCount, [&] {
    rt.pump.post(WindowMessage{window, 0x400, 1, 2});
    processMessages(rt);
  });
  double sent = bestNanoseconds(kCount, [&] { rt.pump.send(WindowMessage{window, 0x400, 1, 2}); });
  double call =
      bestNanoseconds(kCount, [&] { dispatchEvent(rt, handler, {}, EventMode::Trapped); });

  std::printf("raw poll(), one descriptor, no wait     %8.1f ns\n", poll0);
  std::printf("SubProcessMessages, nothing pending      %8.1f ns\n", idle);
  std::printf("post + process + empty hooked procedure  %8.1f ns  (%.0f messages/s)\n", posted,
              1e9 / posted);
  std::printf("send to the hooked procedure             %8.1f ns\n", sent);
  std::printf("empty handler through dispatchEvent      %8.1f ns\n", call);
  ::close(fds[0]);
  ::close(fds[1]);
  return 0;
}
