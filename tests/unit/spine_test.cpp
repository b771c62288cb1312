// The statement loop, the loader and the print statements, end to end.
#include <gtest/gtest.h>

#include <new>

#include "core/opcodes.h"
#include "core/tokens.h"
#include "language_builder.h"
#include "payload_builder.h"
#include "platform/process_setup.h"

namespace carrier::test {
namespace {

Code s(std::string_view text) {
  return Code().str(text);
}

TEST(Print, NumberForms) {
  struct Case {
    double value;
    const char* printed;
  } cases[] = {
      {5, "5"}, {-3, "-3"}, {2.5, "2.500000000"}, {0.1, "0.100000000"}, {1e10, "   10000000000.0"}};
  for (const Case& c : cases) {
    RunResult r = runStatements(Code().print(Code().num(c.value)));
    EXPECT_EQ(r.out, std::string(c.printed) + "\r\n") << c.value;
    EXPECT_EQ(r.status, 0);
  }
}

TEST(Print, StayOnLineMarker) {
  RunResult r = runStatements(Code().print(Code().str("a="), false).print(Code().lng(1)));
  EXPECT_EQ(r.out, "a=1\r\n");
}

TEST(Errors, EscapingErrorEndsProgramWithReport) {
  RunResult r = runStatements(
      Code().print(Code().lng(7).lng(0).tok(TokModulo)).print(Code().str("not reached")));
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "Exception EDivByZero: Division by zero\n");
  EXPECT_EQ(r.status, 1);
}

TEST(Executor, StatementsWithoutAnEffectAreSkipped) {
  Code main;
  main.byte(2).byte(4).byte(200).byte(43).byte(255);     // opcodes without a statement
  main.sub(9).sub(39).sub(40).sub(63).sub(80).sub(255);  // subcodes without a statement
  main.print(Code().str("after"));
  EXPECT_EQ(runStatements(main).out, "after\r\n");
}

TEST(Executor, OperandsOfStatementsWithoutAnEffectHereKeepTheCursorInStep) {
  // Sound and window-message statements read their expressions even where
  // the platform has nothing to do for them.
  Code main;
  main.sub(SubPlaySound).expr(Code().str("x.wav")).expr(Code().lng(0));
  main.sub(SubSendMessage)
      .expr(Code().lng(1))
      .expr(Code().lng(2))
      .expr(Code().lng(3))
      .expr(Code().lng(4));
  main.sub(SubPlayResource).word(3).expr(Code().lng(0));
  main.print(Code().str("in step"));
  EXPECT_EQ(runStatements(main).out, "in step\r\n");
}

TEST(Executor, EndBlockEndsTheMainStreamNormally) {
  Code main;
  main.print(Code().lng(1)).byte(OpEndBlock).print(Code().lng(2));
  RunResult r = runStatements(main);
  EXPECT_EQ(r.out, "1\r\n");
  EXPECT_EQ(r.status, 0);
}

TEST(Executor, SingleByteMainStreamRunsNothing) {
  for (uint8_t only : {uint8_t{0}, uint8_t{OpEndBlock}}) {
    Code main;
    main.byte(only);
    auto payload = Payload().main(main).build();
    payload.insert(payload.end(), 4, 0);  // the position test needs more than 4 bytes
    RunResult r = runPayload(payload);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "");
  }
}

TEST(Executor, LastByteIsNeverExecuted) {
  // The final statement's opcode is the last byte: the run ends instead.
  Code main;
  main.print(Code().lng(1)).byte(OpEndBlock - OpEndBlock);
  auto payload = Payload().main(main).build();
  EXPECT_EQ(runPayload(payload).out, "1\r\n");
}

TEST(Executor, JumpsThatLeaveThePayloadEndTheRun) {
  for (int32_t distance : {-100000, 100000, INT32_MIN, INT32_MAX}) {
    Code main;
    main.sub(SubJump).dword(distance).print(Code().str("not reached"));
    RunResult r = runStatements(main);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "");
  }
}

TEST(Executor, JumpIfFalse) {
  Code main;
  main.sub(SubJumpIfFalse).expr(Code().lng(0)).jumpTo("skip").print(Code().str("no"));
  main.label("skip").sub(SubJumpIfFalse).expr(Code().lng(1)).jumpTo("end");
  main.print(Code().str("yes")).label("end");
  EXPECT_EQ(runStatements(main).out, "yes\r\n");
}

TEST(Executor, StepBudgetStopsAnEndlessLoop) {
  Code main;
  main.label("top").sub(SubJump).jumpTo("top");
  RunOptions options;
  options.stepBudget = 1000;
  EXPECT_EQ(runStatements(main, options).status, 0);
}

TEST(Print, StdOutWritesLineFeedOnlyAndFlushesTheConsoleFirst) {
  Code main;
  main.print(Code().str("buffered"), true);
  main.sub(SubPrintStdOut).expr(Code().str("abc")).byte(1);
  main.sub(SubPrintStdOut).expr(Code().num(2.5)).byte(11);
  main.sub(SubPrintStdOut).expr(Code().num(7)).byte(1);
  EXPECT_EQ(runStatements(main).out, "buffered\r\nabc\n2.57\n");
}

TEST(Print, DecimalSeparator) {
  Code main;
  main.sub(SubSetDecimalSeparator).expr(Code().str(","));
  main.print(Code().num(2.5));
  main.sub(SubSetDecimalSeparator).expr(Code().str(""));  // empty: unchanged
  main.print(Code().num(0.25));
  main.sub(SubSetDecimalSeparator).expr(Code().lng(0x13A));  // low 8 bits: ':'
  main.print(Code().num(1.5));
  EXPECT_EQ(runStatements(main).out, "2,500000000\r\n0,250000000\r\n1:500000000\r\n");
}

TEST(Print, PageZeroAndPagesOutOfRangePrintToTheConsole) {
  Code main;
  main.sub(SubPrintPage).expr(Code().lng(0)).expr(Code().num(2.5)).byte(1);
  main.sub(SubPrintPage).expr(Code().lng(8)).expr(Code().str("p8")).byte(11);
  main.sub(SubPrintPage).expr(Code().lng(264)).expr(Code().str("!")).byte(1);
  EXPECT_EQ(runStatements(main).out, "2.500000000\r\np8!\r\n");
}

TEST(Print, PrinterWithoutPrintersRaisesAndCloseIsIdempotent) {
  Code closeTwice;
  closeTwice.sub(SubClosePrinter).sub(SubClosePrinter).print(Code().str("ok"));
  EXPECT_EQ(runStatements(closeTwice).out, "ok\r\n");
  Code print;
  print.sub(SubPrintPrinter).expr(Code().str("page")).byte(1).print(Code().str("not reached"));
  RunResult r = runStatements(print);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "Exception EPrinter: There is no default printer currently selected\n");
}

// A standard output whose first write finds no memory.
class StarvedSink final : public ByteSink {
 public:
  bool writeBytes(const char* data, size_t size) override {
    if (!failed_) {
      failed_ = true;
      throw std::bad_alloc();
    }
    text.append(data, size);
    return true;
  }
  std::string text;

 private:
  bool failed_ = false;
};

TEST(Errors, MemoryRefusedEndsTheProgramWithTheReport) {
  Code main = Code().print(s("x")).op(OpEndBlock).byte(0);
  std::vector<uint8_t> payload = Payload().main(main).build();
  StarvedSink out;
  StringSink err;
  StringSource in("");
  Runtime rt({&out, &err, &in});
  rt.stack.arm(threadStackEnd());
  bool runs = loadPayload(rt, payload);
  EXPECT_EQ(runLoadedProgram(rt, runs), 1);
  EXPECT_EQ(err.text, "Exception EOutOfMemory: Out of memory\n");
}

TEST(Errors, LibraryCallStatementsReportInsteadOfRunningTheirRecords) {
  // Without library calls the call record is not executed as statements:
  // the statement raises, as the expression form does.
  for (uint8_t subcode : {SubCallExternal, SubCallExternalFunction}) {
    Code main;
    main.print(s("before")).sub(subcode);
    main.word(0).byte(0).byte(0).byte(0).byte(2);  // bytes that would print if run
    main.print(s("after"));
    RunResult r = runStatements(main);
    EXPECT_EQ(r.out, "before\r\n") << int(subcode);
    EXPECT_EQ(r.err, "Exception EExternalError: External library calls are not available\n");
    EXPECT_EQ(r.status, 1);
  }
}

}  // namespace
}  // namespace carrier::test
