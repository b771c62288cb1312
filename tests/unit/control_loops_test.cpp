// Counting loops: entering, stepping in the variable's width, the stored
// value compared, step 0, inert loop variables, the LoopStack, loop exit.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "core/stores.h"
#include "language_builder.h"

namespace carrier::test {
namespace {

Code n(double value) {
  return Code().num(value);
}

// A loop over global variable 0 of a type that prints the variable each
// pass, then prints the variable after the loop.
Code printingLoop(uint8_t type, double start, double limit, double step) {
  return Code()
      .append(declare(type, 0))
      .append(countLoop("loop", 1, type, 0, n(start), n(limit), n(step), show(var(type, 0))))
      .print(Code().str("after "), false)
      .print(var(type, 0));
}

RunOptions budget(int64_t steps) {
  RunOptions options;
  options.stepBudget = steps;
  return options;
}

// The start of a run's output, for loops that the step budget ends.
std::string head(const std::string& out, const std::string& expected) {
  return out.substr(0, expected.size());
}

TEST(ControlLoops, PassesAndFinalValue) {
  struct Case {
    uint8_t type;
    double start, limit, step;
    const char* out;
  } cases[] = {
      {TypeLong, 1, 3, 1, "1\r\n2\r\n3\r\nafter 4\r\n"},
      // Not entered: the start value was stored all the same.
      {TypeLong, 3, 1, 1, "after 3\r\n"},
      {TypeLong, 1, 3, -1, "after 1\r\n"},
      {TypeLong, 5, 1, -2, "5\r\n3\r\n1\r\nafter -1\r\n"},
      // Step 0 enters and ends after one pass.
      {TypeLong, 1, 1, 0, "1\r\nafter 1\r\n"},
      {TypeLong, 5, 1, 0, "5\r\nafter 5\r\n"},
      // Integer variables add the truncated step.
      {TypeLong, 0, 7, 2.9, "0\r\n2\r\n4\r\n6\r\nafter 8\r\n"},
      {TypeDouble, 0, 1, 0.5, "0\r\n0.500000000\r\n1\r\nafter 1.500000000\r\n"},
      {TypeSingle, 1, 1.5, 0.25, "1\r\n1.250000000\r\n1.500000000\r\nafter 1.750000000\r\n"},
      // The start as evaluated decides: 300 > 100 although 44 is stored.
      {TypeByte, 300, 100, 1, "after 44\r\n"},
      {TypeWord, 65534, 70000, 1, "65534\r\n65535\r\n0\r\n1\r\n"},
  };
  for (const Case& c : cases) {
    RunResult r = runStatements(printingLoop(c.type, c.start, c.limit, c.step), budget(20));
    EXPECT_EQ(head(r.out, c.out), c.out)
        << int(c.type) << " " << c.start << " " << c.limit << " " << c.step;
  }
}

TEST(ControlLoops, NarrowVariablesWrapAndKeepLooping) {
  // The stored value is compared, so a byte loop to 255 never ends.
  RunResult r = runStatements(printingLoop(TypeByte, 250, 255, 1), budget(40));
  std::string bytes = "250\r\n251\r\n252\r\n253\r\n254\r\n255\r\n0\r\n1\r\n2\r\n";
  EXPECT_EQ(head(r.out, bytes), bytes);
  RunResult s = runStatements(printingLoop(TypeShort, 32766, 32767, 1), budget(10));
  std::string shorts = "32766\r\n32767\r\n-32768\r\n-32767\r\n";
  EXPECT_EQ(head(s.out, shorts), shorts);
  RunResult l = runStatements(printingLoop(TypeLong, 2147483646, 2147483647, 1), budget(10));
  std::string longs = "2147483646\r\n2147483647\r\n-2147483648\r\n";
  EXPECT_EQ(head(l.out, longs), longs);
}

TEST(ControlLoops, LongLoopWithHalfStepNeverEnds) {
  RunResult r = runAndInspect(
      printingLoop(TypeLong, 1, 3, 0.5),
      [](Runtime& rt) {
        EXPECT_EQ(loadNumber(rt.stores.globals.numeric[TypeLong], TypeLong, 0), 1);
      },
      200);
  EXPECT_GT(r.out.size(), 150u);
  EXPECT_EQ(r.out.find("after"), std::string::npos);
}

TEST(ControlLoops, NonNumericVariablesAreInertAndEndAfterOnePass) {
  for (uint8_t type :
       {uint8_t{TypeString}, uint8_t{TypeFixString}, uint8_t{TypeVariant}, uint8_t{12}}) {
    Code prepare;
    if (type == TypeFixString)
      prepare = declareFix(0, n(2));
    else if (type != 12)
      prepare = declare(type, 0);
    RunResult r = runStatements(
        Code()
            .append(prepare)
            .append(countLoop("loop", 1, type, 0, n(1), n(5), n(1), show(Code().str("pass"))))
            .append(show(Code().str("done"))));
    EXPECT_EQ(r.out, "pass\r\ndone\r\n") << int(type);
    EXPECT_EQ(r.err, "") << int(type);
  }
}

TEST(ControlLoops, LocalLoopVariable) {
  Code f =
      Code()
          .append(declare(TypeShort, 2))
          .append(countLoop("loop", 0, TypeShort, 2, n(1), n(3), n(1), show(local(TypeShort, 2))))
          .append(show(local(TypeShort, 2)));
  RunResult r = runStatements(program(call("f"), body("f", f)));
  EXPECT_EQ(r.out, "1\r\n2\r\n3\r\n4\r\n");
  // At CallDepth 0 there is no CallFrame for a local loop variable.
  RunResult main = runStatements(countLoop("loop", 0, TypeShort, 2, n(1), n(3), n(1), Code()));
  EXPECT_EQ(main.err, "Exception EListError: List index out of bounds (-1)\n");
}

TEST(ControlLoops, NestedLoopsUseTwentyByteRecords) {
  Code inner = countLoop("inner", 1, TypeLong, 1, n(1), n(2), n(1),
                         show(var(TypeLong, 0).append(var(TypeLong, 1)).tok(TokMultiply)));
  RunResult r =
      runAndInspect(Code()
                        .append(declare(TypeLong, 0))
                        .append(declare(TypeLong, 1))
                        .append(countLoop("outer", 1, TypeLong, 0, n(1), n(2), n(1), inner)),
                    [](Runtime& rt) {
                      EXPECT_EQ(rt.stores.loops.bytes.size(), 40);
                      EXPECT_EQ(rt.stores.loops.position, 0);
                    });
  EXPECT_EQ(r.out, "1\r\n2\r\n2\r\n4\r\n");
}

TEST(ControlLoops, LoopRecordLayout) {
  // Scope, type, variable, limit and step, 20 bytes, top at the position.
  runAndInspect(Code()
                    .append(declare(TypeWord, 3))
                    .sub(SubCountLoopBegin)
                    .byte(1)
                    .byte(TypeWord)
                    .word(3)
                    .expr(n(1))
                    .expr(n(9))
                    .expr(n(2))
                    .dword(0),
                [](Runtime& rt) {
                  const LoopStack& loops = rt.stores.loops;
                  ASSERT_EQ(loops.position, 20);
                  const uint8_t* raw = loops.bytes.data();
                  EXPECT_EQ(raw[0], 1);
                  EXPECT_EQ(raw[1], TypeWord);
                  EXPECT_EQ(raw[2], 3);
                  EXPECT_EQ(raw[3], 0);
                  double limit, step;
                  std::memcpy(&limit, raw + 4, 8);
                  std::memcpy(&step, raw + 12, 8);
                  EXPECT_EQ(limit, 9);
                  EXPECT_EQ(step, 2);
                });
}

TEST(ControlLoops, ExitLeavesTheInnermostLoop) {
  // The inner loop is left on its second pass; the outer loop runs on.
  Code innerBody =
      Code()
          .append(jumpIfFalse(var(TypeLong, 1).num(2).tok(TokEqual), "stay"))
          .sub(SubCountLoopExit)
          .jumpTo("inner.end")
          .label("stay")
          .append(
              show(var(TypeLong, 0).num(10).tok(TokMultiply).append(var(TypeLong, 1)).tok(TokAdd)));
  Code outerBody = Code().append(countLoop("inner", 1, TypeLong, 1, n(1), n(5), n(1), innerBody));
  RunResult r =
      runAndInspect(Code()
                        .append(declare(TypeLong, 0))
                        .append(declare(TypeLong, 1))
                        .append(countLoop("outer", 1, TypeLong, 0, n(1), n(2), n(1), outerBody))
                        .append(show(var(TypeLong, 0))),
                    [](Runtime& rt) { EXPECT_EQ(rt.stores.loops.position, 0); });
  EXPECT_EQ(r.out, "11\r\n21\r\n3\r\n");
}

TEST(ControlLoops, ExitAndNextWithoutAnOpenLoop) {
  // Exit on a stack that never held a record only jumps; Next without a
  // record falls through after its distance.
  RunResult r =
      runAndInspect(Code()
                        .sub(SubCountLoopExit)
                        .jumpTo("over")
                        .append(show(Code().str("skipped")))
                        .label("over")
                        .sub(SubCountLoopNext)
                        .jumpTo("over")
                        .append(show(Code().str("fell through")))
                        .append(countLoop("loop", 1, TypeByte, 0, n(1), n(1), n(1), Code()))
                        .sub(SubCountLoopExit)
                        .jumpTo("end")
                        .label("end"),
                    [](Runtime& rt) { EXPECT_EQ(rt.stores.loops.position, 0); });
  EXPECT_EQ(r.out, "fell through\r\n");
  EXPECT_EQ(r.err, "");
}

TEST(ControlLoops, ErrorsInTheLoopOperands) {
  RunResult r =
      runStatements(Code()
                        .append(declare(TypeLong, 0))
                        .append(countLoop("loop", 1, TypeLong, 0, n(1), n(5), n(3e9), Code())));
  EXPECT_EQ(r.err, "Exception EInvalidOp: Invalid floating point operation\n");
}

TEST(ControlLoops, JumpIfFalseTakesUnorderedAsFalse) {
  struct Case {
    const char* name;
    Code condition;
    const char* out;
  } cases[] = {
      {"zero", n(0), "jumped\r\n"},
      {"true", n(-1), "fell\r\njumped\r\n"},
      {"text", Code().str("x"), "jumped\r\n"},
      {"nan", var(TypeDouble, 0), "jumped\r\n"},
  };
  for (const Case& c : cases) {
    RunResult r = runAndInspect(
        Code()
            .append(jumpIfFalse(c.condition, "target"))
            .append(show(Code().str("fell")))
            .label("target")
            .append(show(Code().str("jumped"))),
        [](Runtime&) {}, 1000,
        [](Runtime& rt) {
          storeNumber(rt.stores.globals.numeric[TypeDouble], TypeDouble, 0,
                      std::numeric_limits<double>::quiet_NaN());
        });
    EXPECT_EQ(r.out, c.out) << c.name;
  }
}

TEST(ControlLoops, JumpsBackwardAndOutOfThePayload) {
  RunResult r = runStatements(Code()
                                  .append(jump("forward"))
                                  .label("back")
                                  .append(show(Code().str("back")))
                                  .sub(SubJump)
                                  .dword(1 << 30)
                                  .label("forward")
                                  .append(show(Code().str("forward")))
                                  .append(jump("back")));
  EXPECT_EQ(r.out, "forward\r\nback\r\n");
  EXPECT_EQ(r.status, 0);
}

TEST(ControlLoops, LoopStartIsStoredBeforeTheLimitAndStepAreEvaluated) {
  // For v = 5 To v + 2: the limit sees the stored start. The limit and step
  // are taken once: changing their variables in the body changes nothing.
  RunResult r = runStatements(
      Code()
          .append(declare(TypeLong, 0))
          .append(countLoop("a", 1, TypeLong, 0, n(5), var(TypeLong, 0).num(2).tok(TokAdd), n(1),
                            show(var(TypeLong, 0)))));
  EXPECT_EQ(r.out, "5\r\n6\r\n7\r\n");
  RunResult fixed = runStatements(
      Code()
          .append(declare(TypeLong, 0))
          .append(declare(TypeLong, 1))
          .append(declare(TypeLong, 2))
          .append(assignGlobal(TypeLong, 1, n(3)))
          .append(assignGlobal(TypeLong, 2, n(1)))
          .append(countLoop("b", 1, TypeLong, 0, n(1), var(TypeLong, 1), var(TypeLong, 2),
                            Code()
                                .append(show(var(TypeLong, 0)))
                                .append(assignGlobal(TypeLong, 1, n(100)))
                                .append(assignGlobal(TypeLong, 2, n(5))))));
  EXPECT_EQ(fixed.out, "1\r\n2\r\n3\r\n");
}

TEST(ControlLoops, StepsInTheVariablesWidth) {
  struct Case {
    uint8_t type;
    double start, limit, step;
    const char* out;  // the first lines printed
  } cases[] = {
      // Downward wrap: 0 - 1 is 255, which is still >= 0.
      {TypeByte, 1, 0, -1, "1\r\n0\r\n255\r\n254\r\n"},
      {TypeWord, 1, 0, -1, "1\r\n0\r\n65535\r\n"},
      // A dword wraps like a long.
      {TypeDword, 2147483646, 2147483647, 1, "2147483646\r\n2147483647\r\n-2147483648\r\n"},
      // A negative step is truncated toward zero: -2.9 adds -2.
      {TypeLong, 5, 0, -2.9, "5\r\n3\r\n1\r\n"},
      {TypeShort, 5, 0, -2.9, "5\r\n3\r\n1\r\n"},
      // Doubles add the step itself.
      {TypeDouble, 1, 0, -0.25, "1\r\n0.750000000\r\n0.500000000\r\n0.250000000\r\n0\r\n"},
  };
  for (const Case& c : cases) {
    RunOptions options;
    options.stepBudget = 30;
    RunResult r = runStatements(Code()
                                    .append(declare(c.type, 0))
                                    .append(countLoop("loop", 1, c.type, 0, n(c.start), n(c.limit),
                                                      n(c.step), show(var(c.type, 0)))),
                                options);
    std::string expected = c.out;
    EXPECT_EQ(r.out.substr(0, expected.size()), expected) << int(c.type) << " " << c.step;
  }
}

TEST(ControlLoops, ReturningFromInsideALoopLeavesItsRecord) {
  // A subroutine that returns in the middle of its loop leaves the record on
  // the LoopStack; only the loop-exit statement pops one.
  Code loop = Code()
                  .sub(SubCountLoopBegin)
                  .byte(1)
                  .byte(TypeLong)
                  .word(0)
                  .expr(n(1))
                  .expr(n(9))
                  .expr(n(1))
                  .jumpTo("past")
                  .op(OpReturn)
                  .label("past");
  runAndInspect(program(Code().append(declare(TypeLong, 0)).append(call("f")).append(call("f")),
                        body("f", loop)),
                [](Runtime& rt) {
                  EXPECT_EQ(rt.stores.loops.position, 40);
                  EXPECT_EQ(rt.callDepth, 0);
                });
}

}  // namespace
}  // namespace carrier::test
