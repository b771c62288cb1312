// The call protocol: argument areas, call levels, frames, returns, the
// variable-argument calls and the errors of calls.
#include <gtest/gtest.h>

#include "calls_support.h"
#include "exec/calls.h"

namespace carrier::test::calls {
namespace {

TEST(CallSlots, StartUpStateAndGrowthByTwelve) {
  StringSink out;
  Runtime fresh(HostIo{&out, &out, nullptr});
  const ArgumentSlots& slots = fresh.calls.slots;
  EXPECT_EQ(slots.numberSlots(), 50u);
  EXPECT_EQ(slots.textSlots(), 50u);
  EXPECT_EQ(slots.descriptorSlots(), 50u);
  EXPECT_TRUE(fresh.calls.returnStack.empty());
  EXPECT_EQ(slots.number(0, 0), 0.0);
  EXPECT_EQ(slots.text(4, 5), "");  // entry 49, the last one

  // r(6) recurses down to r(0) at depth 7: areas 0..3 fit the first 50
  // slots; depths 4 to 7 need 55, 66, 77 and 88 slots and each grows the
  // stores once, to 62, 74, 86 and 98.
  Code program =
      Code()
          .append(callSub("r", 1, value(Code().lng(6))))
          .op(OpEndBlock)
          .append(
              body("r", Code()
                            .append(jumpIfFalse(param(3, 0), "done"))
                            .append(callSub(
                                "r", 1, value(Code().append(param(3, 0)).lng(1).tok(TokSubtract))))
                            .label("done")));
  CallRun run(program);
  EXPECT_EQ(run.status, 0) << run.err();
  EXPECT_EQ(run.rt.calls.slots.numberSlots(), 98u);
  EXPECT_EQ(run.rt.calls.slots.textSlots(), 98u);
  EXPECT_EQ(run.rt.calls.slots.descriptorSlots(), 98u);
  EXPECT_EQ(run.rt.callDepth, 0);
  EXPECT_TRUE(run.rt.calls.returnStack.empty());
}

TEST(CallSlots, OutsideTheStores) {
  ArgumentSlots slots;
  EXPECT_EQ(slots.number(-1, 3), 0.0);
  EXPECT_EQ(slots.number(1000, 0), 0.0);
  EXPECT_EQ(slots.descriptor(-1, 0).index, 0);
  try {
    (void)slots.text(-1, 0);
    FAIL();
  } catch (const EngineError& error) {
    EXPECT_EQ(error.report(), "Exception EStringListError: List index out of bounds (-11)");
  }
  EXPECT_THROW(slots.setText(10, 0, "x"), EngineError);
  // A numeric write beyond the end extends the store; before the start it
  // writes nothing.
  slots.setNumber(5, 1, 2.5);
  EXPECT_EQ(slots.numberSlots(), 57u);
  EXPECT_EQ(slots.number(5, 1), 2.5);
  slots.setNumber(-1, 0, 1.0);
  EXPECT_EQ(slots.number(-1, 0), 0.0);
}

TEST(Calls, EachLevelReadsTheAreaOfItsCaller) {
  // A (depth 1) reads area 0, B (depth 2) area 1; A's own parameter is
  // untouched by its call of B.
  Code program = Code()
                     .append(callSub("a", 1, value(Code().lng(10))))
                     .op(OpEndBlock)
                     .append(body("a", Code()
                                           .print(param(3, 0))
                                           .append(callSub("b", 1, value(Code().lng(20))))
                                           .print(param(3, 0))))
                     .append(body("b", Code().print(param(3, 0))));
  CallRun run(program);
  EXPECT_EQ(run.out(), "10\r\n20\r\n10\r\n");
  EXPECT_EQ(run.rt.calls.slots.number(0, 0), 10);
  EXPECT_EQ(run.rt.calls.slots.number(1, 0), 20);
}

TEST(Calls, ValueItemsFillStringAndNumberSlotsOnly) {
  // A string item fills the string slot, a number item the numeric slot;
  // the other halves and the descriptors keep what they held.
  Code program =
      Code()
          .append(callSub("s", 3,
                          Code()
                              .append(value(Code().str("abc"), 0))
                              .append(value(Code().num(1.5)))
                              .append(reference(16, 7))))
          .append(callSub("s", 2,
                          Code().append(value(Code().num(4))).append(value(Code().str("z"), 0))))
          .append(body("s", Code()));
  CallRun run(program);
  const ArgumentSlots& slots = run.rt.calls.slots;
  EXPECT_EQ(slots.text(0, 0), "abc");
  EXPECT_EQ(slots.number(0, 0), 4);
  EXPECT_EQ(slots.number(0, 1), 1.5);
  EXPECT_EQ(slots.text(0, 1), "z");
  EXPECT_EQ(slots.descriptor(0, 2).kind, 16);
  EXPECT_EQ(slots.descriptor(0, 2).index, 7);
  EXPECT_EQ(slots.descriptor(0, 0).kind, 0);
}

TEST(Calls, NestedCallInArgumentsKeepsOuterSlots) {
  // G(D(3), D(4)) with D(x) = 2x and G(a, b) = a + b.
  Code g = body("g", setResult(Code().append(param(7, 0)).append(param(7, 1)).tok(TokAdd)));
  Code d = body("d", setResult(Code().append(param(7, 0)).lng(2).tok(TokMultiply)));
  Code args = Code()
                  .append(value(callFn(7, "d", 1, value(Code().lng(3)))))
                  .append(value(callFn(7, "d", 1, value(Code().lng(4)))));
  Code program = Code().print(callFn(7, "g", 2, args)).op(OpEndBlock).append(g).append(d);
  CallRun run(program);
  EXPECT_EQ(run.out(), "14\r\n");

  // The same through the call statement; the area holds the outer items.
  Code viaStatement =
      Code()
          .append(callSub("g2", 2, args))
          .print(Code().str("after"))
          .op(OpEndBlock)
          .append(
              body("g2", Code().print(Code().append(param(7, 0)).append(param(7, 1)).tok(TokAdd))))
          .append(d);
  CallRun second(viaStatement);
  EXPECT_EQ(second.out(), "14\r\nafter\r\n");
  EXPECT_EQ(second.rt.calls.slots.number(0, 0), 6);
  EXPECT_EQ(second.rt.calls.slots.number(0, 1), 8);
}

TEST(Calls, CalleeStoresIntoValueParametersForThePostCallBlock) {
  Code program =
      Code()
          .append(callSub("s", 2,
                          Code().append(value(Code().lng(1))).append(value(Code().str("a"), 0))))
          .op(OpEndBlock)
          .append(body("s", Code()
                                .append(assignParam(7, 0, Code().num(2.5)))
                                .append(assignParam(0, 1, Code().str("changed")))));
  CallRun run(program);
  EXPECT_EQ(run.rt.calls.slots.number(0, 0), 2.5);
  EXPECT_EQ(run.rt.calls.slots.text(0, 1), "changed");
}

TEST(Calls, AssignParameterValueForms) {
  struct Case {
    uint8_t kind;
    double stored;
    double expected;
  } cases[] = {
      {1, 300, 44}, {1, -1, 255},  {2, 40000, -25536}, {4, -1, 65535}, {4, 70000, 4464},
      {3, 2.9, 2},  {3, -2.9, -2}, {5, -1, -1},        {6, 0.1, 0.1},  {7, 1e300, 1e300},
  };
  for (const Case& c : cases) {
    Code program = Code()
                       .append(callSub("s", 1, value(Code().lng(0))))
                       .op(OpEndBlock)
                       .append(body("s", assignParam(c.kind, 0, Code().num(c.stored))));
    CallRun run(program);
    EXPECT_EQ(run.rt.calls.slots.number(0, 0), c.expected) << int(c.kind) << " " << c.stored;
  }
  // Truncation outside 32 bits is the invalid-operation error.
  Code tooLarge = Code()
                      .append(callSub("s", 1, value(Code().lng(0))))
                      .op(OpEndBlock)
                      .append(body("s", assignParam(3, 0, Code().num(3e9))));
  CallRun run(tooLarge);
  EXPECT_EQ(run.err(), "Exception EInvalidOp: Invalid floating point operation\n");
  // Kind 21 reads only the slot; member kinds read a member byte and, with
  // no such member, do nothing.
  Code inert = Code()
                   .append(callSub("s", 1, value(Code().lng(5))))
                   .print(Code().str("back"))
                   .op(OpEndBlock)
                   .append(body("s", Code()
                                         .op(OpAssignParameter)
                                         .byte(21)
                                         .byte(0)
                                         .op(OpAssignParameter)
                                         .byte(8)
                                         .byte(0)
                                         .byte(3)
                                         .op(OpAssignParameter)
                                         .byte(25)
                                         .byte(0)
                                         .byte(3)
                                         .print(param(3, 0))));
  CallRun inertRun(inert);
  EXPECT_EQ(inertRun.out(), "5\r\nback\r\n");
}

TEST(Calls, LocalsPersistPerDepth) {
  // s declares local long 0, prints it and adds 1; t at the same depth uses
  // the same frame, so it sees s's value.
  Code s = body("s", Code()
                         .append(declare(3, 0))
                         .print(local(3, 0))
                         .append(assignLocal(3, 0, Code().append(local(3, 0)).lng(1).tok(TokAdd))));
  Code t = body("t", Code().append(declare(3, 0)).print(local(3, 0)));
  Code program = Code()
                     .append(callSub("s", 0))
                     .append(callSub("s", 0))
                     .append(callSub("t", 0))
                     .op(OpEndBlock)
                     .append(s)
                     .append(t);
  CallRun run(program);
  EXPECT_EQ(run.out(), "0\r\n1\r\n2\r\n");
  EXPECT_EQ(run.rt.stores.callFrames.size(), 1u);
}

TEST(Calls, ReturnAndExitCall) {
  // SubExitCall inside a counting loop leaves through the level's return
  // entry and leaves the loop record on the LoopStack.
  Code loop = Code()
                  .sub(SubCountLoopBegin)
                  .byte(1)
                  .byte(3)
                  .word(0)
                  .expr(Code().lng(1))
                  .expr(Code().lng(5))
                  .expr(Code().lng(1))
                  .jumpTo("past")
                  .label("top")
                  .print(variable(3, 0))
                  .append(jumpIfFalse(Code().append(variable(3, 0)).lng(2).tok(TokEqual), "next"))
                  .sub(SubExitCall)
                  .label("next")
                  .sub(SubCountLoopNext)
                  .jumpTo("top")
                  .label("past");
  Code program = Code()
                     .append(declare(3, 0))
                     .append(callSub("s", 0))
                     .print(Code().str("after"))
                     .op(OpEndBlock)
                     .append(body("s", Code().append(loop).print(Code().str("not reached"))));
  CallRun run(program);
  EXPECT_EQ(run.out(), "1\r\n2\r\nafter\r\n");
  EXPECT_EQ(run.rt.callDepth, 0);
  EXPECT_TRUE(run.rt.calls.returnStack.empty());
  EXPECT_EQ(run.rt.stores.loops.position, 20);
}

TEST(Calls, BodyEndingWithEndBlockKeepsTheLevelRaised) {
  Code program = Code()
                     .append(callSub("s", 0))
                     .print(Code().str("back"))
                     .op(OpEndBlock)
                     .label("s")
                     .dword(0)
                     .print(Code().str("in"))
                     .op(OpEndBlock);
  CallRun run(program);
  EXPECT_EQ(run.out(), "in\r\nback\r\n");
  EXPECT_EQ(run.rt.callDepth, 1);
  EXPECT_EQ(run.rt.calls.returnStack.size(), 1u);
}

TEST(Calls, ReturnInMainStreamEndsTheProgram) {
  CallRun run(Code().print(Code().str("a")).op(OpReturn).print(Code().str("b")));
  EXPECT_EQ(run.out(), "a\r\n");
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.rt.callDepth, -1);
}

TEST(Calls, PostCallCheck) {
  // 33 after a call runs the block first; any other byte is the next opcode.
  Code program = Code()
                     .append(callSub("s", 0))
                     .byte(33)
                     .print(Code().str("block"))
                     .op(OpEndBlock)
                     .append(callSub("s", 0))
                     .print(Code().str("next"))
                     .op(OpEndBlock)
                     .append(body("s", Code().print(Code().str("s"))));
  CallRun run(program);
  EXPECT_EQ(run.out(), "s\r\nblock\r\ns\r\nnext\r\n");
}

TEST(Calls, ComputedTargets) {
  // SubCallAddress has no post-call check: the 33 after it is an opcode
  // without a statement.
  // The target is an expression: here the label position as a literal.
  Code viaLiteral = Code()
                        .sub(SubCallAddress)
                        .byte(1)
                        .byte(TokLiteral)
                        .byte(3)
                        .positionOf("s")
                        .end()
                        .append(value(Code().lng(7)))
                        .print(Code().str("back"))
                        .op(OpEndBlock)
                        .append(body("s", Code().print(param(3, 0))));
  CallRun run(viaLiteral);
  EXPECT_EQ(run.out(), "7\r\nback\r\n");

  // A target outside the payload runs nothing; a target that does not fit
  // 32 bits is the invalid-operation error.
  Code outside = Code()
                     .sub(SubCallAddress)
                     .byte(0)
                     .expr(Code().lng(-100))
                     .print(Code().str("fine"))
                     .sub(SubCallAddress)
                     .byte(0)
                     .expr(Code().num(1e12))
                     .print(Code().str("not reached"));
  CallRun outsideRun(outside);
  EXPECT_EQ(outsideRun.out(), "fine\r\n");
  EXPECT_EQ(outsideRun.err(), "Exception EInvalidOp: Invalid floating point operation\n");
}

TEST(Calls, ReferenceItems) {
  // An array by reference: the callee stores into and reads its elements.
  Code callee = body(
      "s", Code()
               .op(OpAssignParameter)
               .byte(16)
               .byte(0)
               .append(subscript(Code().lng(2)))
               .expr(Code().lng(42))
               .print(Code().tok(TokParameter).byte(16).byte(0).append(subscript(Code().lng(2))))
               .append(assignParam(9, 1, Code().str("via ref"))));
  Code program =
      Code()
          .append(declareArray(3, 4, 3))
          .append(declare(9, 2))
          .append(callSub("s", 2, Code().append(reference(16, 4)).append(reference(9, 2)).byte(0)))
          .print(Code().tok(TokElement).byte(3).word(4).append(subscript(Code().lng(2))))
          .print(variable(9, 2))
          .op(OpEndBlock)
          .append(callee);
  CallRun run(program);
  EXPECT_EQ(run.out(), "42\r\n42\r\nvia ref\r\n") << run.err();
  EXPECT_EQ(run.rt.calls.slots.descriptor(0, 0).kind, 16);
  EXPECT_EQ(run.rt.calls.slots.descriptor(0, 1).kind, 9);
  EXPECT_EQ(run.rt.calls.slots.descriptor(0, 1).index, 2);
}

TEST(Calls, VariantElementReference) {
  // Kind 9 with form 3: the element's cell through the variant array's
  // descriptor, subscripts summed before truncation.
  Code callee = body("s", assignParam(9, 0, Code().lng(77)));
  Code program = Code()
                     .append(declareArray(9, 1, 4))
                     .append(callSub(
                         "s", 1, Code().byte(9).word(1).byte(3).append(subscript(Code().num(2.5)))))
                     .print(Code().tok(TokElement).byte(9).word(1).append(subscript(Code().lng(2))))
                     .op(OpEndBlock)
                     .append(callee);
  CallRun run(program);
  EXPECT_EQ(run.out(), "77\r\n") << run.err();
  const ArrayDescriptor& d = run.rt.stores.descriptor(TypeVariant, 1);
  EXPECT_EQ(run.rt.calls.slots.descriptor(0, 0).index, d.base + 2);
}

TEST(Calls, PassedOnReferences) {
  // outer receives the array; it passes its parameter 0 on to inner, which
  // stores through it. A passed-on value parameter copies an older entry.
  Code inner = body("inner", Code()
                                 .op(OpAssignParameter)
                                 .byte(16)
                                 .byte(0)
                                 .append(subscript(Code().lng(1)))
                                 .expr(Code().lng(9)));
  Code outer = body(
      "outer", Code()
                   .append(callSub("inner", 1, passedOn(16, 0)))
                   .append(callSub("inner", 2,
                                   Code().append(value(Code().lng(0))).append(passedOn(20, 1)))));
  Code program =
      Code()
          .append(declareArray(3, 0, 2))
          .append(callSub("outer", 2, Code().append(reference(16, 0)).append(value(Code().lng(5)))))
          .print(Code().tok(TokElement).byte(3).word(0).append(subscript(Code().lng(1))))
          .op(OpEndBlock)
          .append(inner)
          .append(outer);
  CallRun run(program);
  EXPECT_EQ(run.out(), "9\r\n") << run.err();
  EXPECT_EQ(run.rt.calls.slots.descriptor(1, 0).kind, 16);
  EXPECT_EQ(run.rt.calls.slots.descriptor(1, 0).index, 0);
  // Slot 1 of area 0 was passed by value: its descriptor holds zeros, and
  // the passed-on item copies that index with its own kind.
  EXPECT_EQ(run.rt.calls.slots.descriptor(1, 1).kind, 20);
  EXPECT_EQ(run.rt.calls.slots.descriptor(1, 1).index, 0);
}

TEST(Calls, HandlerEntryRunsOneLevelUp) {
  // The entry used by events: the caller writes the arguments into area
  // CallDepth itself. The payload's main stream starts at position 5, so
  // the body after its OpEndBlock is at 6.
  CallRun run(Code()
                  .op(OpEndBlock)
                  .dword(0)
                  .print(param(3, 0))
                  .append(assignParam(3, 0, Code().lng(5)))
                  .op(OpReturn));
  Runtime& rt = run.rt;
  rt.calls.slots.setNumber(rt.callDepth, 0, 7);
  rt.code.seek(3);
  runHandler(rt, 6);
  rt.flushOutput();
  EXPECT_EQ(run.out(), "7\r\n");
  EXPECT_EQ(rt.code.position(), 3);
  EXPECT_EQ(rt.callDepth, 0);
  EXPECT_EQ(rt.calls.slots.number(0, 0), 5);
  EXPECT_TRUE(rt.calls.returnStack.empty());
}

TEST(VarArgCalls, CountsAndEntries) {
  Code program = Code()
                     .sub(SubCallVarArgs)
                     .byte(0)
                     .positionOf("s")
                     .byte(1)
                     .expr(Code().lng(1))
                     .byte(1)
                     .expr(Code().str("x"))
                     .byte(1)
                     .expr(Code().lng(2))
                     .byte(11)
                     .print(Code().str("back"))
                     .op(OpEndBlock)
                     .append(body("s", Code()));
  CallRun run(program);
  EXPECT_EQ(run.out(), "back\r\n");
  const CallState& calls = run.rt.calls;
  EXPECT_EQ(calls.varArgNumberCount, 2);
  EXPECT_EQ(calls.varArgStringCount, 1);
  EXPECT_EQ(calls.varArgNumbers[1], 1);
  EXPECT_EQ(calls.varArgNumbers[2], 2);
  EXPECT_EQ(calls.varArgStrings[1], "x");

  // An empty list sets both counts to 0 and leaves the entries.
  Code emptyFirst = Code()
                        .sub(SubCallVarArgs)
                        .byte(0)
                        .positionOf("s")
                        .byte(1)
                        .expr(Code().lng(1))
                        .byte(11)
                        .sub(SubCallAddressVarArgs)
                        .byte(0)
                        .byte(TokLiteral)
                        .byte(3)
                        .positionOf("s")
                        .end()
                        .byte(11)
                        .op(OpEndBlock)
                        .append(body("s", Code()));
  CallRun second(emptyFirst);
  EXPECT_EQ(second.rt.calls.varArgNumberCount, 0);
  EXPECT_EQ(second.rt.calls.varArgStringCount, 0);
  EXPECT_EQ(second.rt.calls.varArgNumbers[1], 1);
}

TEST(VarArgCalls, NestedCallInTheListKeepsTheOuterValues) {
  // f(1, g(2, 3)): g's own call fills the arrays first; f still receives 1
  // and g's result.
  Code g = body("g", setResult(Code().lng(10)));
  Code list = Code()
                  .byte(1)
                  .expr(Code().lng(1))
                  .byte(1)
                  .expr(Code()
                            .tok(TokCallVarArgs)
                            .byte(7)
                            .byte(0)
                            .positionOf("g")
                            .byte(1)
                            .expr(Code().lng(2))
                            .byte(1)
                            .expr(Code().lng(3))
                            .byte(11))
                  .byte(11);
  Code program = Code()
                     .sub(SubCallVarArgs)
                     .byte(0)
                     .positionOf("f")
                     .append(list)
                     .op(OpEndBlock)
                     .append(g)
                     .append(body("f", Code()));
  CallRun run(program);
  EXPECT_EQ(run.rt.calls.varArgNumberCount, 2);
  EXPECT_EQ(run.rt.calls.varArgNumbers[1], 1);
  EXPECT_EQ(run.rt.calls.varArgNumbers[2], 10);
}

TEST(VarArgCalls, MoreThan255ValuesAreDropped) {
  Code list;
  for (int i = 1; i <= 300; ++i) list.byte(1).expr(Code().lng(i));
  Code program = Code()
                     .sub(SubCallVarArgs)
                     .byte(0)
                     .positionOf("s")
                     .append(list)
                     .byte(11)
                     .op(OpEndBlock)
                     .append(body("s", Code()));
  CallRun run(program);
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.rt.calls.varArgNumberCount, 255);
  EXPECT_EQ(run.rt.calls.varArgNumbers[255], 255);
}

TEST(CallErrors, ErrorInCalleePropagatesAndTheLevelIsRepaired) {
  Code program =
      Code()
          .append(callSub("s", 1, value(Code().lng(1))))
          .print(Code().str("not reached"))
          .op(OpEndBlock)
          .append(body("s", Code().append(callSub("t", 0)).print(Code().str("not reached"))))
          .append(body("t", Code().print(Code().lng(7).lng(0).tok(TokModulo))));
  CallRun run(program);
  EXPECT_EQ(run.out(), "");
  EXPECT_EQ(run.err(), "Exception EDivByZero: Division by zero\n");
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.rt.callDepth, 0);
  EXPECT_TRUE(run.rt.calls.returnStack.empty());
  EXPECT_EQ(run.rt.calls.pendingTop, 0u);
  EXPECT_EQ(run.rt.calls.savedTop, 0u);
}

TEST(CallErrors, RunawayRecursionIsAStackOverflow) {
  // A function that calls itself without end, through a statement and
  // through an expression.
  Code statements =
      Code().append(callSub("r", 0)).op(OpEndBlock).append(body("r", callSub("r", 0)));
  Code expressions =
      Code()
          .print(callFn(7, "f", 0))
          .op(OpEndBlock)
          .append(body("f", setResult(Code().append(callFn(7, "f", 0)).lng(1).tok(TokAdd))));
  for (const Code& program : {statements, expressions}) {
    CallRun run(program, 10'000'000);
    EXPECT_EQ(run.err(), "Exception EStackOverflow: Stack overflow\n");
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.rt.callDepth, 0);
  }
}

TEST(CallErrors, TruncatedAndOversizedItems) {
  // Items cut short by the end of the payload read nothing more; more than
  // 11 items reach into the next area and, past the string store, raise the
  // list index error.
  CallRun cut(Code().sub(SubCall).byte(11).dword(100000).byte(7));
  EXPECT_EQ(cut.status, 0) << cut.err();
  // Past the end, items read as empty string values: slot 50 lies beyond
  // the string store.
  CallRun cutMany(Code().sub(SubCall).byte(200).dword(100000).byte(7));
  EXPECT_EQ(cutMany.err(), "Exception EStringListError: List index out of bounds (50)\n");
  Code many;
  for (int i = 0; i < 12; ++i) many.append(value(Code().lng(i)));
  CallRun overlap(Code()
                      .append(callSub("s", 12, many))
                      .op(OpEndBlock)
                      .append(body("s", Code().print(param(3, 11)))));
  EXPECT_EQ(overlap.out(), "11\r\n");
  EXPECT_EQ(overlap.rt.calls.slots.number(1, 0), 11);
  Code strings;
  for (int i = 0; i < 60; ++i) strings.append(value(Code().str("s"), 0));
  CallRun tooMany(
      Code().append(callSub("s", 60, strings)).op(OpEndBlock).append(body("s", Code())));
  EXPECT_EQ(tooMany.err(), "Exception EStringListError: List index out of bounds (50)\n");
  EXPECT_EQ(tooMany.rt.calls.pendingTop, 0u);
}

}  // namespace
}  // namespace carrier::test::calls
