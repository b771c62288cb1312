// Call and argument operands of expressions: TokParameter, the user
// function call tokens with their result types and FunctionResult saving,
// the library call's result rule and the member tokens' operands.
#include <gtest/gtest.h>

#include <cmath>

#include "calls_support.h"
#include "expr/call_operands.h"

namespace carrier::test::calls {
namespace {

// Calls f with one value argument; f sets its result from TokParameter.
CallRun readParameter(uint8_t form, const Code& argument, uint8_t kind = 7) {
  return CallRun(Code()
                     .append(callSub("f", 1, value(argument, kind)))
                     .op(OpEndBlock)
                     .append(body("f", setResult(param(form, 0)))));
}

TEST(ParameterOperand, NumericForms) {
  struct Case {
    uint8_t form;
    double stored;
    double pushed;
  } cases[] = {
      {1, 300, 44},     {1, -1, 255},  {1, 2.5, 2},       {2, 40000, -25536}, {2, 32767.5, -32768},
      {3, 2.5, 2},      {3, 3.5, 4},   {3, -2.5, -2},     {5, 7.5, 8},        {4, -1, 65535},
      {4, 70000, 4464}, {6, 0.1, 0.1}, {7, 1e300, 1e300},
  };
  for (const Case& c : cases) {
    CallRun run = readParameter(c.form, Code().num(c.stored));
    EXPECT_EQ(run.rt.calls.result.number, c.pushed) << int(c.form) << " " << c.stored << run.err();
    EXPECT_EQ(run.rt.calls.result.kind, 0);
  }
  CallRun tooLarge = readParameter(3, Code().num(3e9));
  EXPECT_EQ(tooLarge.err(), "Exception EInvalidOp: Invalid floating point operation\n");
}

TEST(ParameterOperand, StringForm) {
  CallRun run = readParameter(0, Code().str("text"), 0);
  EXPECT_EQ(run.rt.calls.result.text, "text");
  EXPECT_EQ(run.rt.calls.result.kind, 1);
}

TEST(ParameterOperand, OutsideACallLevel) {
  // Area -1: its numeric slots lie before the store and read 0; its string
  // slots are outside the list.
  CallRun number(Code().print(param(7, 0)));
  EXPECT_EQ(number.out(), "0\r\n");
  CallRun text(Code().print(param(0, 0)));
  EXPECT_EQ(text.err(), "Exception EStringListError: List index out of bounds (-11)\n");
}

TEST(ParameterOperand, ReferenceForms) {
  // A double array, a string array and a variant array by reference, and a
  // variant cell.
  Code callee = body(
      "f", Code()
               .print(Code().tok(TokParameter).byte(20).byte(0).append(subscript(Code().lng(1))))
               .print(Code().tok(TokParameter).byte(13).byte(1).append(subscript(Code().lng(2))))
               .print(Code().tok(TokParameter).byte(22).byte(2).append(subscript(Code().lng(0))))
               .print(param(9, 3)));
  Code program = Code()
                     .append(declareArray(7, 0, 3))
                     .append(declareArray(0, 1, 3))
                     .append(declareArray(9, 2, 3))
                     .append(declare(9, 5))
                     .op(OpAssignGlobalElement)
                     .byte(7)
                     .word(0)
                     .append(subscript(Code().lng(1)))
                     .expr(Code().num(1.25))
                     .op(OpAssignGlobalElement)
                     .byte(0)
                     .word(1)
                     .append(subscript(Code().lng(2)))
                     .expr(Code().str("two"))
                     .op(OpAssignGlobalElement)
                     .byte(9)
                     .word(2)
                     .append(subscript(Code().lng(0)))
                     .expr(Code().str("v"))
                     .append(assignGlobal(9, 5, Code().lng(12)))
                     .append(callSub("f", 4,
                                     Code()
                                         .append(reference(20, 0))
                                         .append(reference(13, 1))
                                         .append(reference(22, 2))
                                         .append(reference(9, 5))
                                         .byte(0)))
                     .op(OpEndBlock)
                     .append(callee);
  CallRun run(program);
  EXPECT_EQ(run.out(), "1.250000000\r\ntwo\r\nv\r\n12\r\n") << run.err();
}

TEST(ParameterOperand, MemberAndRecordFormsWithoutThoseSubsystems) {
  // Member forms read the member byte and push nothing for codes that are no
  // object kind and kinds without members (48 is inert; string lists, 74,
  // have members now); a record sub-form other than 37, 39, 40 reads nothing
  // more.
  for (uint8_t form : {8, 10, 11, 12, 21, 23, 28, 34, 48, 255}) {
    CallRun run(Code().print(Code().lng(5).append(param(form, 0)).byte(1)));
    EXPECT_EQ(run.out(), "5\r\n") << int(form);
  }
  CallRun record(Code().print(Code().lng(5).append(param(29, 0)).byte(99)));
  EXPECT_EQ(record.out(), "5\r\n");
  // A record that does not exist is outside the record list.
  CallRun missing(Code().print(Code().append(param(29, 0)).byte(39)));
  EXPECT_EQ(missing.err(), "Exception EListError: List index out of bounds (0)\n");
}

TEST(FunctionCalls, ResultTypes) {
  // Body s sets a string, body n a number, body both sets the number 3 and
  // then the string "b".
  Code bodies =
      Code()
          .append(body("s", setResult(Code().str("str"))))
          .append(body("n", setResult(Code().num(2.5))))
          .append(body("both",
                       Code().append(setResult(Code().lng(3))).append(setResult(Code().str("b")))));
  struct Case {
    uint8_t type;
    const char* target;
    const char* printed;
  } cases[] = {
      {0, "s", "str"},
      {9, "s", "str"},
      {9, "n", "2.500000000"},
      {2, "n", "2.500000000"},
      {8, "n", "2.500000000"},
      // Type 8 takes the number even when the body set a string last.
      {8, "both", "3"},
      {0, "both", "b"},
      {9, "both", "b"},
  };
  for (const Case& c : cases) {
    CallRun run(Code().print(callFn(c.type, c.target, 0)).op(OpEndBlock).append(bodies));
    EXPECT_EQ(run.out(), std::string(c.printed) + "\r\n")
        << int(c.type) << " " << c.target << run.err();
  }
  // Types 1 and 10 and above read nothing more and push nothing.
  for (uint8_t type : {1, 10, 200}) {
    CallRun run(Code().print(Code().lng(5).tok(TokCall).byte(type)));
    EXPECT_EQ(run.out(), "5\r\n") << int(type);
    EXPECT_EQ(run.rt.calls.returnStack.size(), 0u);
  }
}

TEST(FunctionCalls, CallerFunctionResultIsRestored) {
  // inner sets both halves: the string "inner", the number 9.
  Code inner =
      body("inner", Code().append(setResult(Code().lng(9))).append(setResult(Code().str("inner"))));
  // outerS sets "outer", calls inner as a number and returns: the caller
  // sees "outer", because both saved halves come back.
  Code outerS =
      body("outerS", Code().append(setResult(Code().str("outer"))).print(callFn(7, "inner", 0)));
  // outerN sets 1, calls inner as a number: 1 comes back.
  Code outerN =
      body("outerN", Code().append(setResult(Code().lng(1))).print(callFn(3, "inner", 0)));
  // outerT sets 1, calls inner as a string: only the string is saved, so
  // the number stays inner's 9.
  Code outerT =
      body("outerT", Code().append(setResult(Code().lng(1))).print(callFn(0, "inner", 0)));
  Code bodies = Code().append(inner).append(outerS).append(outerN).append(outerT);

  CallRun s(Code().print(callFn(0, "outerS", 0)).op(OpEndBlock).append(bodies));
  EXPECT_EQ(s.out(), "9\r\nouter\r\n");
  CallRun n(Code().print(callFn(7, "outerN", 0)).op(OpEndBlock).append(bodies));
  EXPECT_EQ(n.out(), "9\r\n1\r\n");
  CallRun t(Code().print(callFn(7, "outerT", 0)).op(OpEndBlock).append(bodies));
  EXPECT_EQ(t.out(), "inner\r\n9\r\n");
}

TEST(FunctionCalls, FunctionInsideAnotherFunctionsArguments) {
  // sq(x) = x * x sets its own result; add(a, b) = a + b; add(sq(3), sq(4))
  // is 25, and the main level's FunctionResult string survives both.
  Code sq = body("sq", setResult(Code().append(param(7, 0)).append(param(7, 0)).tok(TokMultiply)));
  Code add = body("add", setResult(Code().append(param(7, 0)).append(param(7, 1)).tok(TokAdd)));
  Code args = Code()
                  .append(value(callFn(7, "sq", 1, value(Code().lng(3)))))
                  .append(value(callFn(7, "sq", 1, value(Code().lng(4)))));
  CallRun run(Code()
                  .append(setResult(Code().str("mine")))
                  .print(callFn(7, "add", 2, args))
                  .op(OpEndBlock)
                  .append(sq)
                  .append(add));
  EXPECT_EQ(run.out(), "25\r\n");
  EXPECT_EQ(run.rt.calls.result.text, "mine");
  EXPECT_EQ(run.rt.calls.result.number, 0);
}

TEST(FunctionCalls, PostCallCheckInsideExpressions) {
  // After TokCall and TokCallAddress a 33 runs a block before the
  // expression goes on; after the variable-argument tokens there is none.
  Code f =
      body("f", Code().append(assignParam(7, 0, Code().lng(8))).append(setResult(Code().lng(2))));
  Code block = Code().byte(33).print(Code().str("block")).op(OpEndBlock);
  CallRun direct(Code()
                     .print(Code()
                                .append(callFn(7, "f", 1, value(Code().lng(1))))
                                .append(block)
                                .lng(1)
                                .tok(TokAdd))
                     .op(OpEndBlock)
                     .append(f));
  EXPECT_EQ(direct.out(), "block\r\n3\r\n");
  CallRun computed(Code()
                       .print(Code()
                                  .tok(TokCallAddress)
                                  .byte(7)
                                  .byte(1)
                                  .byte(TokLiteral)
                                  .byte(3)
                                  .positionOf("f")
                                  .end()
                                  .append(value(Code().lng(1)))
                                  .append(block))
                       .op(OpEndBlock)
                       .append(f));
  EXPECT_EQ(computed.out(), "block\r\n2\r\n");
  // The callee's store into its value parameter is what the caller's area
  // holds afterwards.
  EXPECT_EQ(computed.rt.calls.slots.number(0, 0), 8);
}

TEST(FunctionCalls, VariableArgumentTokens) {
  // count() returns VarArg numbers + 10 * strings, read from the state.
  Code f = body("f", setResult(Code().lng(1)));
  Code list = Code()
                  .byte(1)
                  .expr(Code().lng(4))
                  .byte(1)
                  .expr(Code().str("a"))
                  .byte(1)
                  .expr(Code().lng(5))
                  .byte(11);
  CallRun fixed(Code()
                    .print(Code().tok(TokCallVarArgs).byte(7).byte(0).positionOf("f").append(list))
                    .op(OpEndBlock)
                    .append(f));
  EXPECT_EQ(fixed.out(), "1\r\n");
  EXPECT_EQ(fixed.rt.calls.varArgNumberCount, 2);
  EXPECT_EQ(fixed.rt.calls.varArgStringCount, 1);
  EXPECT_EQ(fixed.rt.calls.varArgNumbers[2], 5);
  CallRun computed(Code()
                       .print(Code()
                                  .tok(TokCallAddressVarArgs)
                                  .byte(3)
                                  .byte(0)
                                  .byte(TokLiteral)
                                  .byte(3)
                                  .positionOf("f")
                                  .end()
                                  .append(list))
                       .op(OpEndBlock)
                       .append(f));
  EXPECT_EQ(computed.out(), "1\r\n");
  EXPECT_EQ(computed.rt.calls.varArgStrings[1], "a");
}

TEST(ExternalCalls, ResultTypeRule) {
  struct Case {
    uint8_t type;
    double number;
    double pushed;
  } cases[] = {
      {2, 40000, -25536}, {3, 2.5, 2},   {5, -3.5, -4},
      {4, -1, 65535},     {6, 0.1, 0.1}, {7, 1e20, 1e20},
  };
  for (const Case& c : cases) {
    Evaluation ev;
    EvalResult result;
    result.number = c.number;
    pushExternalResult(ev, c.type, result);
    ASSERT_EQ(ev.numberCount, 1);
    EXPECT_EQ(ev.numbers[0], c.pushed) << int(c.type);
    EXPECT_EQ(ev.kind, kNumberResult);
  }
  Evaluation ev;
  EvalResult result;
  result.text = "lib";
  pushExternalResult(ev, 0, result);
  EXPECT_EQ(ev.strings[0], "lib");
  EXPECT_EQ(ev.kind, kStringResult);
}

TEST(ExternalCalls, TypesWithoutACallStillMakeThePostCallCheck) {
  CallRun run(Code()
                  .print(Code()
                             .lng(5)
                             .tok(TokCallExternal)
                             .byte(8)
                             .byte(33)
                             .print(Code().str("block"))
                             .op(OpEndBlock))
                  .print(Code().lng(6).tok(TokCallExternal).byte(1)));
  EXPECT_EQ(run.out(), "block\r\n5\r\n6\r\n");
}

TEST(MemberOperands, OperandsAreConsumed) {
  // Fonts (kind 34) have no member table yet: nothing is pushed, and the operands
  // (with the subscripts for element forms that address arrays) are read.
  CallRun member(Code().print(Code().lng(5).tok(TokMember).byte(34).word(0).byte(1)));
  EXPECT_EQ(member.out(), "5\r\n");
  CallRun element(Code().print(Code()
                                   .lng(5)
                                   .tok(TokElementMember)
                                   .byte(34)
                                   .word(0)
                                   .byte(2)
                                   .expr(Code().lng(1))
                                   .expr(Code().lng(2))
                                   .byte(1)));
  EXPECT_EQ(element.out(), "5\r\n");
  // A code without arrays reads no subscripts: the next byte is the member.
  CallRun other(Code().print(Code().lng(5).tok(TokElementMember).byte(200).word(0).byte(1)));
  EXPECT_EQ(other.out(), "5\r\n");
}

}  // namespace
}  // namespace carrier::test::calls
