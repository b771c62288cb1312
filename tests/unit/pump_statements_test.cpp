// Timers and the message statements on the engine's own pump: no window
// system is loaded for any of them.
#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "calls_support.h"
#include "event_program.h"
#include "exec/events.h"
#include "objects/event_state.h"
#include "objects/object_tables.h"
#include "objects/timer_members.h"
#include "objects/window_messages.h"
#include "objects_support.h"
#include "platform/handles.h"
#include "platform/message_pump.h"
#include "support/errors.h"

namespace carrier::test {
namespace {

using namespace obj;
using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

TimerObject& timerAt(Runtime& rt, int32_t index = 0) {
  return tableObjectAs<TimerObject>(rt, KindTimer, index);
}

// The tick handler counts its runs in the user value of timer 0.
Code countTick() {
  return setMemberE(KindTimer, 0, 3, {Code().append(member(KindTimer, 0, 3)).lng(1).tok(TokAdd)});
}
Code bindTick(uint16_t timer = 0) {
  return setMember(KindTimer, timer, 2, Code().positionOf("tick"));
}

void pumpFor(Runtime& rt, milliseconds span) {
  auto end = Clock::now() + span;
  while (Clock::now() < end) {
    processMessages(rt);
    std::this_thread::sleep_for(milliseconds(2));
  }
}

// Pumps until timer 0 has ticked count times (false when it never does).
bool pumpUntilTicks(Runtime& rt, int32_t count, milliseconds limit = milliseconds(5000)) {
  auto end = Clock::now() + limit;
  while (Clock::now() < end) {
    processMessages(rt);
    if (timerAt(rt).userValue >= count) return true;
    std::this_thread::sleep_for(milliseconds(1));
  }
  return false;
}

// ---- timers -------------------------------------------------------------------------

TEST(Timers, DeclaredTimerReadsItsDefaults) {
  Program run(Code()
                  .append(declareObject(KindTimer, 0))
                  .print(member(KindTimer, 0, 0))
                  .print(member(KindTimer, 0, 1))
                  .print(member(KindTimer, 0, 3))
                  .append(setMemberE(KindTimer, 0, 0, {number(-1)}))
                  .append(setMemberE(KindTimer, 0, 1, {number(256)}))
                  .append(setMemberE(KindTimer, 0, 3, {number(-7.9)}))
                  .print(member(KindTimer, 0, 0))
                  .print(member(KindTimer, 0, 1))
                  .print(member(KindTimer, 0, 3)));
  // The interval is unsigned (printed in the fixed form of numbers beyond
  // 32 bits); Enabled is the low 8 bits; numbers truncate.
  EXPECT_EQ(run.out(), "1000\r\n1\r\n0\r\n    4294967295.0\r\n0\r\n-7\r\n") << run.err();
}

TEST(Timers, NoTickBeforeTheHandlerIsBoundNorWithoutProcessing) {
  EventProgram run(
      Code().append(declareObject(KindTimer, 0)).append(setMemberE(KindTimer, 0, 0, {number(10)})),
      {{"tick", countTick()}, {"bind", bindTick()}});
  ASSERT_EQ(run.status(), 0) << run.err();
  pumpFor(run.rt(), milliseconds(50));
  EXPECT_EQ(timerAt(run.rt()).userValue, 0);
  ASSERT_TRUE(run.call("bind"));
  // Bound, but nothing processes messages: no tick.
  std::this_thread::sleep_for(milliseconds(40));
  EXPECT_EQ(timerAt(run.rt()).userValue, 0);
  ASSERT_TRUE(pumpUntilTicks(run.rt(), 1));
}

TEST(Timers, IntervalZeroNeverFiresAndSettingOneHundredStartsIt) {
  EventProgram run(Code()
                       .append(declareObject(KindTimer, 0))
                       .append(setMemberE(KindTimer, 0, 0, {number(0)}))
                       .append(bindTick()),
                   {{"tick", Code().print(text("tick")).append(countTick())},
                    {"hundred", setMemberE(KindTimer, 0, 0, {number(100)})}});
  Runtime& rt = run.rt();
  ASSERT_EQ(run.status(), 0) << run.err();
  pumpFor(rt, milliseconds(120));
  EXPECT_EQ(timerAt(rt).userValue, 0);
  auto started = Clock::now();
  ASSERT_TRUE(run.call("hundred"));
  ASSERT_TRUE(pumpUntilTicks(rt, 1));
  EXPECT_GE(Clock::now() - started, milliseconds(95));
  EXPECT_EQ(run.out(), "tick\r\n");
  // The handler gets the timer itself as its argument.
  EXPECT_EQ(rt.calls.slots.descriptor(0, 0).kind, KindTimer);
  EXPECT_EQ(rt.calls.slots.descriptor(0, 0).index, 0);
}

TEST(Timers, EnabledStopsAndRestartsTheCountdown) {
  EventProgram run(Code()
                       .append(declareObject(KindTimer, 0))
                       .append(setMemberE(KindTimer, 0, 0, {number(30)}))
                       .append(bindTick()),
                   {{"tick", countTick()},
                    {"off", setMemberE(KindTimer, 0, 1, {number(0)})},
                    {"on", setMemberE(KindTimer, 0, 1, {number(1)})},
                    {"same", setMemberE(KindTimer, 0, 0, {number(30)})},
                    {"longer", setMemberE(KindTimer, 0, 0, {number(100000)})}});
  Runtime& rt = run.rt();
  ASSERT_TRUE(run.call("off"));
  pumpFor(rt, milliseconds(80));
  EXPECT_EQ(timerAt(rt).userValue, 0);
  ASSERT_TRUE(run.call("on"));
  int32_t before = timerAt(rt).pumpTimer;
  EXPECT_NE(before, 0);
  // Writing the value it has already changes nothing; a new value restarts.
  ASSERT_TRUE(run.call("same"));
  EXPECT_EQ(timerAt(rt).pumpTimer, before);
  ASSERT_TRUE(pumpUntilTicks(rt, 1));
  ASSERT_TRUE(run.call("longer"));
  EXPECT_NE(timerAt(rt).pumpTimer, before);
  int32_t ticks = timerAt(rt).userValue;
  pumpFor(rt, milliseconds(60));
  EXPECT_EQ(timerAt(rt).userValue, ticks);
}

TEST(Timers, SlowHandlerGetsOneTickAfterwardsNotABacklog) {
  // Interval 10 ms, a handler that takes 80 ms: one pass runs it once, and
  // the next pass once more, however many intervals went by.
  EventProgram run(Code()
                       .append(declareObject(KindTimer, 0))
                       .append(setMemberE(KindTimer, 0, 0, {number(10)}))
                       .append(bindTick()),
                   {{"tick", Code().append(countTick()).sub(SubSleep).expr(Code().num(0.08))}});
  Runtime& rt = run.rt();
  ASSERT_TRUE(pumpUntilTicks(rt, 1));
  EXPECT_EQ(timerAt(rt).userValue, 1);
  processMessages(rt);
  EXPECT_EQ(timerAt(rt).userValue, 2);
}

TEST(Timers, AnErrorInTheHandlerEndsOnlyThatTick) {
  EventProgram run(
      Code()
          .append(declareObject(KindTimer, 0))
          .append(setMemberE(KindTimer, 0, 0, {number(10)}))
          .append(bindTick()),
      {{"tick", Code().append(countTick()).print(Code().lng(1).lng(0).tok(TokModulo))}});
  Runtime& rt = run.rt();
  ASSERT_TRUE(pumpUntilTicks(rt, 2));
  EXPECT_FALSE(rt.pendingEventError);
  EXPECT_EQ(rt.callDepth, 0);
}

TEST(Timers, ArraysOfTimersTickEachWithItsOwnArgument) {
  EventProgram run(Code()
                       .append(declareObject(KindTimer, 2))
                       .append(setMemberE(KindTimer, 2, 0, {number(10)}))
                       .append(setMember(KindTimer, 2, 2, Code().positionOf("two")))
                       .append(declareObject(KindTimer, 0))
                       .append(setMemberE(KindTimer, 0, 1, {number(0)})),
                   {{"two", Code().append(setMemberE(KindTimer, 0, 3, {number(1)}))}});
  Runtime& rt = run.rt();
  ASSERT_TRUE(pumpUntilTicks(rt, 1));
  EXPECT_EQ(rt.calls.slots.descriptor(0, 0).index, 2);
}

// ---- window messages ----------------------------------------------------------------

// A window of our own whose procedure logs what reaches it and runs the
// program handler "proc" untrapped, as a hooked window procedure does.
struct LoggedWindow {
  LoggedWindow(Runtime& rt, CodePosition handler = 0) {
    handle = rt.handles.allocate(HandleType::Window, 0);
    rt.pump.setProcedure(handle, [this, &rt, handler](const WindowMessage& m) {
      log.push_back(m);
      if (handler > 0) {
        std::vector<EventArgument> arguments = {
            EventArgument::ofNumber(m.window), EventArgument::ofNumber(m.message),
            EventArgument::ofNumber(m.wParam), EventArgument::ofNumber(m.lParam)};
        dispatchEvent(rt, handler, arguments, EventMode::Untrapped);
      }
      return m.wParam + m.lParam;
    });
  }
  int32_t handle = 0;
  std::vector<WindowMessage> log;
};

Code message4(uint8_t statement, int32_t window, const Code& message, const Code& wParam,
              const Code& lParam) {
  return Code().sub(statement).expr(Code().lng(window)).expr(message).expr(wParam).expr(lParam);
}

// The statements read their operands as the program gives them: a window
// of the test's, made before the program runs, gets the first handle
// number, so the program can name it.
TEST(WindowMessages, PostSendAndProcessFromAProgram) {
  HandleTable probe;
  const int32_t first = probe.allocate(HandleType::Window, 0);
  EventProgram run(
      Code(),
      {{"post", message4(SubPostMessage, first, Code().lng(0x400), Code().lng(5),
                         Code().num(4294967295.0))},
       {"send", message4(SubSendMessage, first, Code().lng(0x402), Code().lng(1), Code().lng(2))},
       {"other",
        message4(SubSendMessage, first + 400, Code().lng(0x402), Code().lng(1), Code().lng(2))},
       {"process", Code().sub(SubProcessMessages)},
       {"proc", Code().print(Code().append(calls::param(3, 1)))}});
  Runtime& rt = run.rt();
  LoggedWindow window(rt, run.position("proc"));
  ASSERT_EQ(window.handle, first);
  ASSERT_TRUE(run.call("post"));
  EXPECT_TRUE(window.log.empty());
  EXPECT_EQ(run.out(), "");
  ASSERT_TRUE(run.call("send"));  // a send runs at once
  ASSERT_EQ(window.log.size(), 1u);
  EXPECT_EQ(run.out(), "1026\r\n");
  ASSERT_TRUE(run.call("other"));  // no window of ours: ignored
  EXPECT_EQ(window.log.size(), 1u);
  ASSERT_TRUE(run.call("process"));
  ASSERT_EQ(window.log.size(), 2u);
  EXPECT_EQ(window.log[1].message, 0x400u);
  EXPECT_EQ(window.log[1].wParam, 5);
  EXPECT_EQ(window.log[1].lParam, -1);  // 2^32 - 1 is the 32 bits of -1
  EXPECT_EQ(run.out(), "1026\r\n1024\r\n");
}

TEST(WindowMessages, ErrorOfAnUntrappedProcedureIsRaisedByTheStatementThatPumped) {
  HandleTable probe;
  const int32_t first = probe.allocate(HandleType::Window, 0);
  for (uint8_t statement : {SubPostMessage, SubSendMessage}) {
    Code main = message4(statement, first, Code().lng(0x400), Code().lng(0), Code().lng(0));
    if (statement == SubPostMessage) main.sub(SubProcessMessages);
    main.print(text("not reached"));
    EventProgram run(Code(),
                     {{"main", main}, {"proc", Code().print(Code().lng(1).lng(0).tok(TokModulo))}});
    Runtime& rt = run.rt();
    LoggedWindow window(rt, run.position("proc"));
    try {
      dispatchEvent(rt, run.position("main"), {}, EventMode::Untrapped);
      raisePendingEvent(rt);
      ADD_FAILURE() << "nothing raised";
    } catch (const EngineError& error) {
      EXPECT_EQ(error.report(), "Exception EDivByZero: Division by zero");
    }
    EXPECT_EQ(run.out(), "");
    EXPECT_EQ(window.log.size(), 1u);
  }
}

TEST(WindowMessages, PumpedQuitSetsTheTerminatedFlagAndIsNotDispatched) {
  HandleTable probe;
  const int32_t first = probe.allocate(HandleType::Window, 0);
  EventProgram run(
      Code(),
      {{"quit", message4(SubPostMessage, first, Code().lng(18), Code().lng(3), Code().lng(0))},
       {"process", Code().sub(SubProcessMessages)}});
  Runtime& rt = run.rt();
  LoggedWindow window(rt);
  ASSERT_TRUE(run.call("quit"));
  EXPECT_FALSE(rt.pump.terminated());
  ASSERT_TRUE(run.call("process"));
  EXPECT_TRUE(rt.pump.terminated());
  EXPECT_EQ(rt.pump.quitCode(), 3);
  EXPECT_TRUE(window.log.empty());
}

TEST(WindowMessages, RemoveTakesTheFirstMatchAndRepostsQuit) {
  HandleTable probe;
  const int32_t first = probe.allocate(HandleType::Window, 0);
  auto remove = [&](int32_t window, int32_t message) {
    return Code().sub(SubRemoveMessage).expr(Code().lng(window)).expr(Code().lng(message));
  };
  EventProgram run(Code(), {{"removeUser", remove(first, 0x400)},
                            {"removeQuit", remove(0, 18)},
                            {"removeOther", remove(first + 400, 0x401)}});
  Runtime& rt = run.rt();
  LoggedWindow window(rt);
  rt.pump.post({window.handle, 0x400, 1, 0});
  rt.pump.postQuit(9);
  rt.pump.post({window.handle, 0x400, 2, 0});
  rt.pump.post({window.handle, 0x401, 3, 0});
  ASSERT_TRUE(run.call("removeUser"));
  ASSERT_TRUE(run.call("removeOther"));  // another window's filter takes nothing
  ASSERT_EQ(rt.pump.queued(), 3u);
  // WM_QUIT, taken off the queue, comes back at its end with its code.
  ASSERT_TRUE(run.call("removeQuit"));
  std::vector<WindowMessage> left;
  while (auto m = rt.pump.peek(MessageFilter{}, true)) left.push_back(*m);
  ASSERT_EQ(left.size(), 3u);
  EXPECT_EQ(left[0].wParam, 2);
  EXPECT_EQ(left[1].message, 0x401u);
  EXPECT_EQ(left[2].message, 18u);
  EXPECT_EQ(left[2].wParam, 9);
  EXPECT_EQ(left[2].window, 0);
}

TEST(WindowMessages, OperandsOutsideThirtyTwoBitsRaiseInvalidOp) {
  EXPECT_EQ(messageWord(-2147483648.0), INT32_MIN);
  EXPECT_EQ(messageWord(4294967295.9), -1);
  EXPECT_EQ(messageWord(2147483648.0), INT32_MIN);
  EXPECT_THROW(messageWord(4294967296.0), EngineError);
  EXPECT_THROW(messageWord(-2147483649.0), EngineError);
}

TEST(LastMousePosition, FunctionsTwentyAndTwentyOneReadIt) {
  EventProgram run(
      Code(), {{"show", Code().print(Code().fn(FnLastMouseX)).print(Code().fn(FnLastMouseY))}});
  Runtime& rt = run.rt();
  ASSERT_TRUE(run.call("show"));
  rt.events.lastMousePosition = {12, -5};
  ASSERT_TRUE(run.call("show"));
  EXPECT_EQ(run.out(), "0\r\n0\r\n12\r\n-5\r\n");
}

}  // namespace
}  // namespace carrier::test
