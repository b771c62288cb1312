// The one entry that runs program handlers for events and callbacks.
#include <gtest/gtest.h>

#include <vector>

#include "calls_support.h"
#include "exec/events.h"

namespace carrier {
namespace {

using namespace test;
using namespace test::calls;

// The main stream starts at payload position 5; it ends at once, and the
// handlers follow it.
constexpr CodePosition kMainStart = 5;

struct Handlers {
  Code program;
  CodePosition echo = 0;     // prints number 0 and text 1, returns number 0 + 1
  CodePosition failing = 0;  // prints "before", then divides by zero
  CodePosition calling = 0;  // calls echo's body as a subroutine
};

Handlers makeHandlers() {
  Code echo = body("echo", Code()
                               .print(param(3, 0))
                               .print(param(0, 1))
                               .append(setResult(Code().append(param(3, 0)).lng(1).tok(TokAdd))));
  Code failing = body(
      "failing", Code().print(Code().str("before")).print(Code().lng(7).lng(0).tok(TokModulo)));
  Code calling = body(
      "calling",
      Code().append(callSub(
          "echo", 2, Code().append(value(Code().lng(4))).append(value(Code().str("inner"), 0)))));
  Handlers h;
  h.program = Code().op(OpEndBlock).append(echo).append(failing).append(calling);
  h.echo = kMainStart + 1;
  h.failing = h.echo + static_cast<CodePosition>(echo.size());
  h.calling = h.failing + static_cast<CodePosition>(failing.size());
  return h;
}

const std::vector<EventArgument> kEchoArguments = {
    EventArgument::ofNumber(41), EventArgument::ofText("hello"), EventArgument::ofObject(40, 3)};

TEST(DispatchEvent, HandlerSeesItsArgumentsAndLeavesItsResult) {
  Handlers h = makeHandlers();
  CallRun run(h.program);
  Runtime& rt = run.rt;
  ASSERT_EQ(run.status, 0) << run.err();
  rt.code.seek(3);
  EXPECT_TRUE(dispatchEvent(rt, h.echo, kEchoArguments, EventMode::Trapped));
  rt.flushOutput();
  EXPECT_EQ(run.out(), "41\r\nhello\r\n");
  EXPECT_EQ(rt.calls.result.number, 42);
  EXPECT_EQ(rt.calls.slots.descriptor(0, 2).kind, 40);
  EXPECT_EQ(rt.calls.slots.descriptor(0, 2).index, 3);
  EXPECT_EQ(rt.code.position(), 3);
  EXPECT_EQ(rt.callDepth, 0);
  EXPECT_TRUE(rt.calls.returnStack.empty());
}

TEST(DispatchEvent, NoHandlerRunsNothing) {
  Handlers h = makeHandlers();
  CallRun run(h.program);
  for (CodePosition none : {0, -4}) {
    EXPECT_FALSE(dispatchEvent(run.rt, none, kEchoArguments, EventMode::Trapped));
    EXPECT_FALSE(dispatchEvent(run.rt, none, kEchoArguments, EventMode::Untrapped));
  }
  run.rt.flushOutput();
  EXPECT_EQ(run.out(), "");
  EXPECT_FALSE(run.rt.pendingEventError);
}

TEST(DispatchEvent, TrappedErrorEndsTheEventSilently) {
  Handlers h = makeHandlers();
  CallRun run(h.program);
  Runtime& rt = run.rt;
  rt.code.seek(4);
  EXPECT_FALSE(dispatchEvent(rt, h.failing, {}, EventMode::Trapped));
  rt.flushOutput();
  EXPECT_EQ(run.out(), "before\r\n");
  EXPECT_EQ(run.err(), "");
  EXPECT_FALSE(rt.pendingEventError);
  EXPECT_EQ(rt.code.position(), 4);
  EXPECT_EQ(rt.callDepth, 0);
  EXPECT_TRUE(rt.calls.returnStack.empty());
  // The next event runs as usual.
  EXPECT_TRUE(dispatchEvent(rt, h.echo, kEchoArguments, EventMode::Trapped));
}

TEST(DispatchEvent, UntrappedErrorIsPendingUntilRaised) {
  Handlers h = makeHandlers();
  CallRun run(h.program);
  Runtime& rt = run.rt;
  rt.code.seek(4);
  EXPECT_FALSE(dispatchEvent(rt, h.failing, {}, EventMode::Untrapped));
  EXPECT_TRUE(rt.pendingEventError);
  EXPECT_EQ(rt.code.position(), 4);
  EXPECT_EQ(rt.callDepth, 0);
  // While the error waits, no further handler runs.
  EXPECT_FALSE(dispatchEvent(rt, h.echo, kEchoArguments, EventMode::Trapped));
  rt.flushOutput();
  EXPECT_EQ(run.out(), "before\r\n");
  try {
    raisePendingEvent(rt);
    ADD_FAILURE() << "nothing raised";
  } catch (const EngineError& error) {
    EXPECT_EQ(error.report(), "Exception EDivByZero: Division by zero");
  }
  EXPECT_FALSE(rt.pendingEventError);
  EXPECT_NO_THROW(raisePendingEvent(rt));
  EXPECT_TRUE(dispatchEvent(rt, h.echo, kEchoArguments, EventMode::Untrapped));
}

TEST(DispatchEvent, EndingTheProgramIsNeverSwallowed) {
  Handlers h = makeHandlers();
  CallRun run(h.program);
  Runtime& rt = run.rt;
  rt.stepsLeft = 1;  // the budget ends inside the handler
  EXPECT_THROW(dispatchEvent(rt, h.echo, kEchoArguments, EventMode::Trapped), ProgramExit);
  EXPECT_EQ(rt.callDepth, 0);
  rt.stepsLeft = 1;
  EXPECT_FALSE(dispatchEvent(rt, h.echo, kEchoArguments, EventMode::Untrapped));
  EXPECT_THROW(raisePendingEvent(rt), ProgramExit);
}

TEST(DispatchEvent, NestedLevelsComeBackWhereTheyWere) {
  Handlers h = makeHandlers();
  CallRun run(h.program);
  Runtime& rt = run.rt;
  // A handler that calls a subroutine itself.
  EXPECT_TRUE(dispatchEvent(rt, h.calling, {}, EventMode::Trapped));
  rt.flushOutput();
  EXPECT_EQ(run.out(), "4\r\ninner\r\n");
  EXPECT_EQ(rt.calls.result.number, 5);
  EXPECT_EQ(rt.callDepth, 0);
  // An event arriving while a handler runs (one level open): its arguments
  // go one area up and the open level is kept.
  rt.calls.returnStack.push_back(9);
  rt.callDepth = 1;
  rt.calls.slots.growFor(1);
  rt.calls.slots.setNumber(0, 0, 5);
  rt.code.seek(2);
  EXPECT_TRUE(dispatchEvent(rt, h.echo, kEchoArguments, EventMode::Trapped));
  EXPECT_EQ(rt.calls.slots.number(1, 0), 41);
  EXPECT_EQ(rt.calls.slots.number(0, 0), 5);
  EXPECT_EQ(rt.callDepth, 1);
  EXPECT_EQ(rt.calls.returnStack, std::vector<int32_t>{9});
  EXPECT_EQ(rt.code.position(), 2);
}

TEST(CurrentRuntime, ScopesNestAndRestore) {
  EXPECT_EQ(currentRuntime(), nullptr);  // a finished run leaves none behind
  CallRun first{Code()};
  CallRun second{Code()};
  {
    CurrentRuntimeScope outer(first.rt);
    EXPECT_EQ(currentRuntime(), &first.rt);
    {
      CurrentRuntimeScope inner(second.rt);
      EXPECT_EQ(currentRuntime(), &second.rt);
    }
    EXPECT_EQ(currentRuntime(), &first.rt);
  }
  EXPECT_EQ(currentRuntime(), nullptr);
}

}  // namespace
}  // namespace carrier
