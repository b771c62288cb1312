// The program-state functions: variable-argument values, argument slots,
// value registers, the FunctionResult, array bounds, variant kinds,
// fixed-length string lengths, resources, data items and the choice.
#include <gtest/gtest.h>

#include "builtins_eval.h"
#include "language_builder.h"

namespace carrier::test {
namespace {

// Starts a fresh Code holding one text constant, as n does with a number, so operands can be
// chained onto it with the operator last: n(3).num(4).tok(TokAdd) is 3 + 4.
Code s(std::string_view text) {
  return Code().str(text);
}
Code n(double value) {
  return Code().num(value);
}

TEST(StateFunctions, VarArgsAndSlots) {
  // Fills the runtime state directly, with no call instruction run. The variable arguments are
  // numbered from 1, numbers and strings apart, and the slots are written in area 0.
  auto setup = [](Runtime& rt) {
    rt.calls.varArgNumberCount = 2;
    rt.calls.varArgStringCount = 1;
    rt.calls.varArgNumbers[1] = 1;
    rt.calls.varArgNumbers[2] = 2;
    rt.calls.varArgStrings[1] = "x";
    rt.calls.slots.setNumber(0, 3, 4.5);
    rt.calls.slots.setText(0, 2, "slot");
  };
  // The kind decides which of number and text is compared; the other one is a mere placeholder.
  // The argument 258 is 256 + 2 and so reads number 2. The slot number 2.5 rounds to 2, where only
  // a text was stored, so the numeric read gives 0; rounding up to 3 would have given 4.5.
  struct Case {
    const char* what;
    Code expression;
    uint8_t kind;
    double number;
    std::string text;
  } cases[] = {
      {"count of numbers", call(FnVarArgCount), kNumberResult, 2, ""},
      {"count of strings", call(FnVarArgStringCount), kNumberResult, 1, ""},
      {"number 2", call(FnVarArgNumber, {n(2)}), kNumberResult, 2, ""},
      {"number by low 8 bits", call(FnVarArgNumber, {n(258)}), kNumberResult, 2, ""},
      {"string 1", call(FnVarArgString, {n(1)}), kStringResult, 0, "x"},
      {"string never passed", call(FnVarArgString, {n(200)}), kStringResult, 0, ""},
      {"numeric slot", call(FnArgumentNumber, {n(3)}), kNumberResult, 4.5, ""},
      {"numeric slot rounded", call(FnArgumentNumber, {n(2.5)}), kNumberResult, 0, ""},
      {"string slot", call(FnArgumentString, {n(2)}), kStringResult, 0, "slot"},
  };
  for (const Case& c : cases) {
    Evaluated r = evaluate(c.expression, setup);
    EXPECT_EQ(r.error, "") << c.what;
    EXPECT_EQ(r.kind, c.kind) << c.what;
    if (c.kind == kNumberResult)
      EXPECT_EQ(r.number, c.number) << c.what;
    else
      EXPECT_EQ(r.text, c.text) << c.what;
  }
}

TEST(StateFunctions, VarArgsOfARealCall) {
  // The callee reads what a variable-argument call with 1, x, 2 passed.
  Code callee;
  callee.print(call(FnVarArgCount)).print(call(FnVarArgStringCount));
  // Numbers and strings are counted separately, so number 2 is the third argument of the call and
  // string 1 is the second.
  callee.print(call(FnVarArgNumber, {n(2)})).print(call(FnVarArgString, {n(1)}));
  Code program;
  // The label f is defined further down, after the call that names it, so its position can only be
  // filled in later.
  program.sub(SubCallVarArgs).byte(0).positionOf("f");
  // A byte 1 stands before the expression of each of the three arguments, and the byte 11 follows
  // the last one.
  program.byte(1).expr(n(1)).byte(1).expr(s("x")).byte(1).expr(n(2)).byte(11);
  // Separates the main code from the body of f, so that the body's four prints appear once,
  // through the call.
  program.op(OpEndBlock);
  program.label("f").dword(0).append(callee).op(OpReturn);
  RunResult r = runStatements(program);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out, "2\r\n1\r\n2\r\nx\r\n");
}

TEST(StateFunctions, StringSlotOutsideTheStoreRaises) {
  Evaluated r = evaluate(call(FnArgumentString, {n(-20)}));
  EXPECT_NE(r.error.find("List index out of bounds"), std::string::npos) << r.error;
}

TEST(StateFunctions, ValueRegistersShareOneKindFlag) {
  // A number into A, then a string into B: reading A gives A's string half.
  Code program;
  // Gives A a text first, so that its string half can be recognised after the number 5 is stored
  // in A.
  program.sub(SubStoreValueA).expr(s("old A"));
  program.sub(SubStoreValueA).expr(n(5));
  program.sub(SubStoreValueB).expr(s("b"));
  program.print(call(FnValueA)).print(call(FnValueB));
  // Storing a number turns the shared flag back to number. A then reads 5, which the text stored
  // in B had left intact, where it read "old A" two prints before.
  program.sub(SubStoreValueB).expr(n(7));
  program.print(call(FnValueA)).print(call(FnValueB));
  EXPECT_EQ(runStatements(program).out, "old A\r\nb\r\n5\r\n7\r\n");
}

TEST(StateFunctions, FunctionResultBySelector) {
  // Both halves of the result are filled, so the selector byte alone decides which one comes back:
  // 1 gives the number and 0 the text.
  auto setup = [](Runtime& rt) {
    rt.calls.result.number = 9;
    rt.calls.result.text = "nine";
  };
  Evaluated number = evaluate(Code().fn(FnFunctionResult).byte(1), setup);
  EXPECT_EQ(number.kind, kNumberResult);
  EXPECT_EQ(number.number, 9);
  Evaluated text = evaluate(Code().fn(FnFunctionResult).byte(0), setup);
  EXPECT_EQ(text.kind, kStringResult);
  EXPECT_EQ(text.text, "nine");
  // The function takes two code bytes and the selector a third. Positions count from 1, so the
  // cursor must stop at 4, behind the selector.
  EXPECT_EQ(text.end, 4);
}

// The number passes through with its fraction, and a text gives 0 even when it spells a number:
// "12" is not converted.
TEST(StateFunctions, NumberOf) {
  EXPECT_EQ(evaluate(call(FnNumberOf, {n(2.5)})).number, 2.5);
  Evaluated text = evaluate(call(FnNumberOf, {s("12")}));
  EXPECT_EQ(text.kind, kNumberResult);
  EXPECT_EQ(text.number, 0);
}

// FnLowerBound / FnUpperBound of array `array` of type `type`, dimension d.
Code bound(uint8_t function, uint8_t type, uint16_t array, double d) {
  // The first byte selects how the array is named. With 1, a type and a 16-bit array number
  // follow; the form 12 in BoundsOfAnArrayParameter takes a descriptor index and a type instead.
  return Code().fn(function).byte(1).byte(type).word(array).expr(n(d));
}

// A dimension number outside 1 to 5 does not raise. For array 1, dimensions 6 and 0 read as
// dimension 1 (upper bound 3), and -2 reads as dimension 2 (upper bound 1).
TEST(StateFunctions, ArrayBounds) {
  Code program;
  program.append(declareArray(TypeLong, 1, {Dim(1, 3), Dim(0, 1)}));
  // A dimension given by one number has that number as its upper bound and 0 as its lower, so
  // Dim(10) reads back as 0 and 10.
  program.append(declareArray(TypeString, 2, {Dim(10)}));
  program.append(declareArray(TypeDouble, 3, {Dim(-2, 2), Dim(1), Dim(2), Dim(3), Dim(5, 9)}));
  struct Case {
    uint8_t function, type;
    uint16_t array;
    double dimension;
  } cases[] = {
      {FnLowerBound, TypeLong, 1, 1},   {FnLowerBound, TypeLong, 1, 2},
      {FnUpperBound, TypeLong, 1, 1},   {FnUpperBound, TypeLong, 1, 2},
      {FnLowerBound, TypeLong, 1, 6},   {FnUpperBound, TypeLong, 1, 6},
      {FnUpperBound, TypeLong, 1, -2},  {FnUpperBound, TypeLong, 1, 0},
      {FnLowerBound, TypeString, 2, 1}, {FnUpperBound, TypeString, 2, 1},
      {FnLowerBound, TypeDouble, 3, 1}, {FnUpperBound, TypeDouble, 3, 1},
      {FnUpperBound, TypeDouble, 3, 4}, {FnLowerBound, TypeDouble, 3, 5},
      {FnUpperBound, TypeDouble, 3, 5},
  };
  for (const Case& c : cases) program.print(bound(c.function, c.type, c.array, c.dimension));
  RunResult r = runStatements(program);
  EXPECT_EQ(r.err, "");
  // The results come in table order: the first row belongs to array 1, the second to arrays 2 and
  // 3.
  EXPECT_EQ(r.out,
            "1\r\n0\r\n3\r\n1\r\n1\r\n3\r\n1\r\n3\r\n"
            "0\r\n10\r\n-2\r\n2\r\n3\r\n5\r\n9\r\n");
}

TEST(StateFunctions, BoundsOfAnArrayParameter) {
  // The array number comes from ArgumentDescriptor 0 of area CallDepth - 1.
  auto setup = [](Runtime& rt) {
    // The offset holds the lower bound negated and the stride the element count, so -2 and 5
    // describe the range 2 to 6: the upper bound is 2 + 5 - 1.
    ArrayDescriptor& d = rt.stores.declareDescriptor(TypeLong, 4);
    d.offset[0] = -2;
    d.stride = {5, 1, 1, 1, 1};
    rt.calls.slots.setDescriptor(-1, 0, ArgumentDescriptor{13 + TypeLong, 4});
  };
  Code lower = Code().fn(FnLowerBound).byte(12).byte(0).byte(TypeLong).expr(n(1));
  Code upper = Code().fn(FnUpperBound).byte(12).byte(0).byte(TypeLong).expr(n(1));
  // CallDepth is 0 here, so area -1 lies before the stores and its
  // descriptor reads as array 0, which is undeclared.
  EXPECT_EQ(evaluate(lower, setup).number, 0);
  // Only the depth and the area differ from the case above. CallDepth - 1 is now 0, and area 0
  // holds a descriptor that names array 4, so the same code finds the real bounds.
  auto atDepth1 = [&](Runtime& rt) {
    setup(rt);
    rt.callDepth = 1;
    rt.calls.slots.growFor(1);
    rt.calls.slots.setDescriptor(0, 0, ArgumentDescriptor{13 + TypeLong, 4});
  };
  EXPECT_EQ(evaluate(lower, atDepth1).number, 2);
  EXPECT_EQ(evaluate(upper, atDepth1).number, 6);
}

// The two functions part ways on an undeclared array: the lower bound quietly reads 0, while the
// upper bound raises a division error.
TEST(StateFunctions, BoundsOfAnUndeclaredArray) {
  EXPECT_EQ(evaluate(bound(FnLowerBound, TypeLong, 7, 1)).number, 0);
  EXPECT_EQ(evaluate(bound(FnUpperBound, TypeLong, 7, 1)).error,
            "Exception EDivByZero: Division by zero");
  EXPECT_NE(evaluate(bound(FnUpperBound, TypeLong, 500, 1)).error, "");
}

TEST(StateFunctions, VariantKindsAndFixedLength) {
  Code program;
  for (uint16_t cell = 0; cell < 4; ++cell) program.append(declare(TypeVariant, cell));
  // A number with a fraction gives kind 1, a whole number kind 0 and a text kind 2. Cell 3 is
  // declared but not assigned and reads 0 too, so 0 does not tell a whole number from an empty
  // cell.
  program.append(assignGlobal(TypeVariant, 0, n(2.5)));
  program.append(assignGlobal(TypeVariant, 1, n(7)));
  program.append(assignGlobal(TypeVariant, 2, s("text")));
  for (uint16_t cell = 0; cell < 4; ++cell)
    program.print(Code().fn(FnVariantKind).byte(1).word(cell));
  program.print(Code().fn(FnVariantKind).byte(5));  // a form naming no cell
  program.append(declareFix(2, n(10)));
  program.print(Code().fn(FnFixedLength).word(2));
  RunResult r = runStatements(program);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out, "1\r\n0\r\n2\r\n0\r\n0\r\n10\r\n");
}

TEST(StateFunctions, VariantArrayElementKind) {
  Code program;
  program.append(declareArray(TypeVariant, 1, {Dim(1, 3)}));
  program.append(assignElement(TypeVariant, 1, {n(2)}, s("x")));
  // The form byte 3 takes an array number and subscripts. Element 2 holds a text and gives 2;
  // element 3 was not assigned and gives 0.
  program.print(Code().fn(FnVariantKind).byte(3).word(1).append(subs({n(2)})));
  program.print(Code().fn(FnVariantKind).byte(3).word(1).append(subs({n(3)})));
  RunResult r = runStatements(program);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out, "2\r\n0\r\n");
}

TEST(StateFunctions, FixedLengthOfAMissingVariableRaises) {
  EXPECT_NE(evaluate(Code().fn(FnFixedLength).word(40)).error.find("List index out of bounds"),
            std::string::npos);
}

TEST(StateFunctions, Resources) {
  Payload payload;
  payload.resource("abc").resource("de");
  // Resources are numbered from 0 and an invalid number gives 0, not an error. The argument 1.6
  // rounds to 2, which is past the end. Rounding -0.4 would give 0 and so the first resource's
  // value 1; the expected 0 shows that the sign is tested first.
  struct Case {
    Code expression;
    double expected;
  } cases[] = {
      {call(FnResourceCount), 2},       {call(FnResource, {n(0)}), 1},
      {call(FnResource, {n(1)}), 9},    {call(FnResource, {n(1.6)}), 0},
      {call(FnResource, {n(-0.4)}), 0}, {call(FnResource, {n(2)}), 0},
  };
  for (const Case& c : cases) EXPECT_EQ(evaluate(c.expression, {}, payload).number, c.expected);
}

TEST(StateFunctions, DataItemsGiveBothForms) {
  Payload payload;
  // A data text that spells a number becomes a number, whereas an expression yielding the text "5"
  // stays a string, though its numeric form is still 5.
  payload.dataText("12").dataText("abc").dataExpression(n(3).num(4).tok(TokAdd));
  payload.dataExpression(s("5")).dataExpression(s("x"));
  struct Expected {
    uint8_t kind;
    double number;
    std::string text;
  } expected[] = {{kNumberResult, 12, "12"},
                  {kStringResult, 0, "abc"},
                  {kNumberResult, 7, "7"},
                  {kStringResult, 5, "5"},
                  {kStringResult, 0, "x"}};
  // The five reads are identical and run together, so what tells their results apart is how far
  // the data has been read.
  std::vector<Evaluated> results = evaluateAll(std::vector<Code>(5, call(FnReadData)), {}, payload);
  for (size_t item = 0; item < 5; ++item) {
    const Evaluated& r = results[item];
    const Expected& e = expected[item];
    EXPECT_EQ(r.error, "") << item;
    EXPECT_EQ(r.kind, e.kind) << item;
    EXPECT_EQ(r.number, e.number) << item;
    EXPECT_EQ(r.text, e.text) << item;
    EXPECT_EQ(r.end, 3) << item;  // the cursor came back from the data
  }
}

TEST(StateFunctions, DataReadsInAProgram) {
  Payload payload;
  payload.dataText("12").dataText("abc").dataExpression(n(3).num(4).tok(TokAdd));
  Code program;
  for (int i = 0; i < 3; ++i) program.print(call(FnReadData));
  // After the third item the data is set back to its start, so the fourth read prints 12 again.
  program.sub(SubRestoreData).dword(0).print(call(FnReadData));
  Code main;
  main.append(program).op(OpEndBlock).byte(0);
  RunResult r = runPayload(payload.main(main).build());
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out, "12\r\nabc\r\n7\r\n12\r\n");
}

TEST(StateFunctions, ChooseEvaluatesBothBranches) {
  Payload payload;
  payload.dataText("a").dataText("b").dataText("c");
  Code program;
  // With 0 the last argument is chosen. Both reads take place, "a" and then "b", so "b" is
  // printed; reading only the chosen branch would have printed "a".
  program.print(call(FnChoose, {n(0), call(FnReadData), call(FnReadData)}));
  // The next read gives "c", which confirms that the line before used up two items.
  program.print(call(FnChoose, {n(1), call(FnReadData), n(5)}));
  // A nonzero selector, negative ones included, picks the second argument. The branches may differ
  // in kind.
  program.print(call(FnChoose, {n(-1), n(5), s("t")}));
  program.print(call(FnChoose, {s("text reads as 0"), n(5), s("t")}));
  Code main;
  main.append(program).op(OpEndBlock).byte(0);
  RunResult r = runPayload(payload.main(main).build());
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out, "b\r\nc\r\n5\r\nt\r\n");
}

TEST(StateFunctions, DataReadErrorPutsTheCursorBack) {
  Payload payload;
  // The division is carried out when the item is read, so the error arises while the cursor is in
  // the data.
  payload.dataExpression(n(1).num(0).tok(TokDivide));
  Code program;
  program.print(call(FnReadData));
  Code main;
  main.append(program).op(OpEndBlock).byte(0);
  RunResult r = runPayload(payload.main(main).build());
  // The error text of a whole run ends in a line feed, unlike the error of a single evaluation.
  EXPECT_EQ(r.err, "Exception EZeroDivide: Floating point division by zero\n");
}

}  // namespace
}  // namespace carrier::test
