// A whole program: recursion 20 levels deep with an array passed by
// reference down the levels, locals that persist per depth, and a
// recursive function over the array.
#include <gtest/gtest.h>

#include "calls_support.h"

namespace carrier::test::calls {
namespace {

TEST(CallProgram, RecursionArraysByReferenceAndLocalsPerDepth) {
  // fill(arr, n): local 0 := 10 n; arr(n) := n * n; fill(arr, n - 1) while
  // n > 0, passing its own reference on; then print local 0, which the
  // deeper levels did not touch because each depth has its own frame.
  Code fill = body(
      "fill",
      Code()
          .append(declare(3, 0))
          .append(assignLocal(3, 0, Code().append(param(3, 1)).lng(10).tok(TokMultiply)))
          .op(OpAssignParameter)
          .byte(16)
          .byte(0)
          .append(subscript(param(3, 1)))
          .expr(Code().append(param(3, 1)).append(param(3, 1)).tok(TokMultiply))
          .append(jumpIfFalse(Code().append(param(3, 1)).lng(0).tok(TokGreater), "bottom"))
          .append(callSub("fill", 2,
                          Code()
                              .append(passedOn(16, 0))
                              .append(value(Code().append(param(3, 1)).lng(1).tok(TokSubtract)))))
          .label("bottom")
          .print(local(3, 0)));
  // sum(arr, n) = arr(n) + sum(arr, n - 1), sum(arr, 0) = arr(0).
  Code element = Code().tok(TokParameter).byte(16).byte(0).append(subscript(param(3, 1)));
  Code sum =
      body("sum",
           Code()
               .append(setResult(element))
               .append(jumpIfFalse(Code().append(param(3, 1)).lng(0).tok(TokGreater), "sumDone"))
               .append(setResult(
                   Code()
                       .append(element)
                       .append(callFn(
                           3, "sum", 2,
                           Code()
                               .append(passedOn(16, 0))
                               .append(value(Code().append(param(3, 1)).lng(1).tok(TokSubtract)))))
                       .tok(TokAdd)))
               .label("sumDone"));
  // peek prints the local that the last call at depth 1 left.
  Code peek = body("peek", Code().append(declare(3, 0)).print(local(3, 0)));

  Code program =
      Code()
          .append(declareArray(3, 0, 20))
          .append(callSub("fill", 2, Code().append(reference(16, 0)).append(value(Code().lng(20)))))
          .print(callFn(3, "sum", 2, Code().append(reference(16, 0)).append(value(Code().lng(20)))))
          .append(callSub("peek", 0))
          .op(OpEndBlock)
          .append(fill)
          .append(sum)
          .append(peek);
  CallRun run(program);
  std::string expected;
  for (int n = 0; n <= 20; ++n) expected += std::to_string(10 * n) + "\r\n";
  expected += "2870\r\n";  // 1 + 4 + ... + 400
  expected += "200\r\n";
  EXPECT_EQ(run.out(), expected) << run.err();
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.rt.callDepth, 0);
  EXPECT_TRUE(run.rt.calls.returnStack.empty());
  // fill reached depth 21; its frames stay for the rest of the run.
  EXPECT_EQ(run.rt.stores.callFrames.size(), 21u);
  // Depths 1..21 read areas 0..20: the stores grew 12 slots at a time.
  EXPECT_EQ(run.rt.calls.slots.numberSlots(), 50u + 12u * 16u);
}

}  // namespace
}  // namespace carrier::test::calls
