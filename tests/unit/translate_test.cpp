// The translated blocks against the byte interpreter: each program runs in
// both modes on a fresh Runtime, and the output, the status, the error and
// the stores must be the same, and as expected.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "calls_support.h"
#include "core/functions.h"
#include "exec/blocks.h"
#include "image/program.h"
#include "platform/memory.h"
#include "platform/process_setup.h"
#include "statements/system.h"

namespace carrier::test {
namespace {

using calls::assignGlobal;
using calls::assignLocal;
using calls::body;
using calls::callSub;
using calls::declare;
using calls::declareArray;
using calls::jumpIfFalse;
using calls::local;
using calls::param;
using calls::subscript;
using calls::value;
using calls::variable;

// What a run leaves that a program or its user can see.
struct Outcome {
  std::string out;
  std::string err;
  int status = 0;
  std::vector<std::vector<uint8_t>> stores;  // global and element streams, by type
  std::vector<std::string> strings;
  double scratch = 0;
  int64_t blocks = 0;  // blocks translated

  bool operator==(const Outcome& other) const {
    return out == other.out && err == other.err && status == other.status &&
           stores == other.stores && strings == other.strings && scratch == other.scratch;
  }
};

// Runs the statements (ended by OpEndBlock) with translation on or off; a
// hook may patch the loaded Runtime before the run.
Outcome runIn(bool translate, const Code& statements, int64_t budget = 1'000'000,
              const std::function<void(Runtime&)>& prepare = nullptr) {
  StringSink out;
  StringSink err;
  StringSource in;
  Runtime rt({&out, &err, &in});
  rt.translate = translate;
  rt.stack.arm(threadStackEnd());
  rt.policy.allowProcesses = false;
  rt.stepsLeft = budget;
  rt.commandLine.push_back("/test/program");
  Code main;
  main.append(statements).byte(OpEndBlock).byte(0);
  bool run = loadPayload(rt, Payload().main(main).build());
  if (prepare) prepare(rt);
  Outcome outcome;
  outcome.status = runLoadedProgram(rt, run);
  rt.flushOutput();
  outcome.out = out.text;
  outcome.err = err.text;
  for (int type = TypeByte; type <= TypeDouble; ++type) {
    for (const ByteStream* stream :
         {&rt.stores.globals.numeric[type], &rt.stores.elements.numeric[type]})
      outcome.stores.emplace_back(stream->data(), stream->data() + stream->size());
  }
  outcome.strings = rt.stores.globals.strings;
  outcome.scratch = rt.scratch.number;
  outcome.blocks = rt.blocks != nullptr ? rt.blocks->translated() : 0;
  return outcome;
}

Code n(double value) {
  return Code().num(value);
}
Code print(const Code& expression) {
  return Code().print(expression);
}
Code jump(const std::string& target) {
  return Code().sub(SubJump).jumpTo(target);
}

// A counting loop from first to last over long global g, around a body.
Code countLoop(uint16_t g, double first, double last, const Code& loopBody) {
  static int made = 0;
  std::string name = "count" + std::to_string(made++);
  return Code()
      .sub(SubCountLoopBegin)
      .byte(1)
      .byte(TypeLong)
      .word(g)
      .expr(n(first))
      .expr(n(last))
      .expr(n(1))
      .jumpTo(name + "_end")
      .label(name)
      .append(loopBody)
      .sub(SubCountLoopNext)
      .jumpTo(name)
      .label(name + "_end");
}

struct Case {
  const char* name;
  Code program;
  std::string out;  // the expected output (CR LF ends each printed line)
  int status = 0;
};

std::vector<Case> cases() {
  std::vector<Case> all;
  // A while-loop over doubles with a comparison, a long counter and a
  // mixed-type product.
  all.push_back(
      {"while loop over globals",
       Code()
           .append(declare(TypeDouble, 0))
           .append(declare(TypeLong, 1))
           .append(declare(TypeByte, 2))
           .label("top")
           .append(assignGlobal(TypeDouble, 0,
                                variable(TypeDouble, 0)
                                    .append(variable(TypeLong, 1))
                                    .append(n(0.5))
                                    .tok(TokMultiply)
                                    .tok(TokAdd)))
           .append(assignGlobal(TypeLong, 1, variable(TypeLong, 1).append(n(1)).tok(TokAdd)))
           .append(assignGlobal(TypeByte, 2, variable(TypeLong, 1).append(n(250)).tok(TokAdd)))
           .append(jumpIfFalse(variable(TypeLong, 1).append(n(100)).tok(TokGreaterEqual), "top"))
           .append(print(variable(TypeDouble, 0)))
           .append(print(variable(TypeByte, 2))),
       "2475\r\n94\r\n"});
  // Every operator on numbers, with an 8-deep stack.
  Code deep;
  for (int i = 1; i <= 8; ++i) deep.append(n(i));
  for (int i = 1; i < 8; ++i) deep.tok(TokAdd);
  all.push_back({"operators and depth",
                 Code()
                     .append(declare(TypeDouble, 0))
                     .append(assignGlobal(TypeDouble, 0, deep))
                     .append(print(variable(TypeDouble, 0)))
                     .append(print(n(7).append(n(2)).tok(TokModulo).append(n(3)).tok(TokPower)))
                     .append(print(n(12).append(n(10)).tok(TokAnd).append(n(1)).tok(TokShiftLeft)))
                     .append(print(n(-7).append(n(2)).tok(TokIntDivide).tok(TokNegate)))
                     .append(print(n(5).tok(TokNot).append(n(3)).tok(TokXor)))
                     .append(print(n(1).append(n(4)).tok(TokDivide).append(n(0.25)).tok(TokEqual))),
                 "36\r\n1\r\n16\r\n3\r\n-7\r\n-1\r\n"});
  // Nine pushes: the ninth is dropped, as the evaluator's stack holds 8.
  Code nine;
  for (int i = 1; i <= 9; ++i) nine.append(n(i));
  for (int i = 1; i < 9; ++i) nine.tok(TokAdd);
  all.push_back({"a push beyond eight slots", print(nine), "36\r\n"});
  // The value is slot 0 when more than one number is left.
  all.push_back({"two values left", print(n(4).append(n(5))), "4\r\n"});
  // One- and two-dimensional arrays with computed subscripts.
  Code twoD = Code()
                  .sub(SubDeclare)
                  .byte(0)
                  .byte(3)
                  .expr(Code().lng(3))
                  .byte(0)
                  .byte(0)
                  .expr(Code().lng(4))
                  .byte(0)
                  .byte(11)
                  .byte(TypeDouble)
                  .word(1);
  Code cell = Code().byte(2).expr(variable(TypeLong, 0)).expr(variable(TypeLong, 2));
  all.push_back(
      {"arrays",
       Code()
           .append(declare(TypeLong, 0))
           .append(declare(TypeLong, 2))
           .append(declare(TypeDouble, 3))
           .append(declareArray(TypeLong, 0, 10))
           .append(twoD)
           .append(countLoop(
               0, 0, 10,
               Code()
                   .op(OpAssignGlobalElement)
                   .byte(TypeLong)
                   .word(0)
                   .append(subscript(variable(TypeLong, 0)))
                   .expr(variable(TypeLong, 0).append(variable(TypeLong, 0)).tok(TokMultiply))))
           .append(countLoop(0, 0, 3,
                             countLoop(2, 0, 4,
                                       Code()
                                           .op(OpAssignGlobalElement)
                                           .byte(TypeDouble)
                                           .word(1)
                                           .append(cell)
                                           .expr(variable(TypeLong, 0)
                                                     .append(n(10))
                                                     .tok(TokMultiply)
                                                     .append(variable(TypeLong, 2))
                                                     .tok(TokAdd)))))
           .append(countLoop(
               0, 0, 3,
               countLoop(2, 0, 4,
                         assignGlobal(
                             TypeDouble, 3,
                             variable(TypeDouble, 3)
                                 .tok(TokElement)
                                 .byte(TypeDouble)
                                 .word(1)
                                 .append(cell)
                                 .tok(TokAdd)
                                 .tok(TokElement)
                                 .byte(TypeLong)
                                 .word(0)
                                 .append(subscript(variable(TypeLong, 2).append(n(1)).tok(TokAdd)))
                                 .tok(TokAdd)))))
           .append(print(variable(TypeDouble, 3)))
           .append(print(Code().tok(TokElement).byte(TypeLong).word(0).append(subscript(n(7))))),
       "560\r\n49\r\n"});
  // A call with numeric arguments, locals and a result kept in a global.
  Code callee = body(
      "f",
      Code()
          .append(declare(TypeDouble, 0))
          .append(assignLocal(TypeDouble, 0, param(7, 0).append(param(3, 1)).tok(TokMultiply)))
          .append(assignGlobal(TypeDouble, 5,
                               variable(TypeDouble, 5).append(local(TypeDouble, 0)).tok(TokAdd))));
  all.push_back(
      {"calls with locals and parameters",
       Code()
           .append(declare(TypeDouble, 5))
           .append(declare(TypeLong, 0))
           .append(countLoop(
               0, 1, 20, callSub("f", 2, value(variable(TypeLong, 0)).append(value(n(2.6), 3)))))
           .append(print(variable(TypeDouble, 5)))
           .append(jump("done"))
           .append(callee)
           .label("done"),
       "630\r\n"});
  // Errors: the message and the stores written before them.
  all.push_back({"overflow",
                 Code()
                     .append(declare(TypeDouble, 0))
                     .append(assignGlobal(TypeDouble, 0, n(1e300)))
                     .label("top")
                     .append(assignGlobal(TypeDouble, 0,
                                          variable(TypeDouble, 0).append(n(10)).tok(TokMultiply)))
                     .append(jump("top")),
                 "", 1});
  all.push_back({"a long out of range",
                 Code().append(declare(TypeLong, 0)).append(assignGlobal(TypeLong, 0, n(3e9))), "",
                 1});
  all.push_back({"division by zero", print(n(1).append(n(0)).tok(TokDivide)), "", 1});
  all.push_back(
      {"a subscript out of range",
       Code()
           .append(declareArray(TypeLong, 0, 3))
           .append(print(Code().tok(TokElement).byte(TypeLong).word(0).append(subscript(n(1e10))))),
       "", 1});
  all.push_back({"a local at depth 0", print(local(TypeDouble, 0)), "", 1});
  // The same errors raised inside translated statements: fused operands,
  // one-subscript elements and stores.
  all.push_back(
      {"a fused local at depth 0",
       Code()
           .append(declare(TypeDouble, 0))
           .append(assignGlobal(TypeDouble, 0,
                                variable(TypeDouble, 0).append(local(TypeDouble, 0)).tok(TokAdd))),
       "", 1});
  all.push_back({"a subscript from a local at depth 0",
                 Code()
                     .append(declareArray(TypeLong, 0, 3))
                     .append(declare(TypeDouble, 0))
                     .append(assignGlobal(TypeDouble, 0,
                                          n(1).tok(TokElement)
                                              .byte(TypeLong)
                                              .word(0)
                                              .append(subscript(local(TypeLong, 0)))
                                              .tok(TokAdd))),
                 "", 1});
  all.push_back({"division by zero in an assignment",
                 Code()
                     .append(declare(TypeDouble, 0))
                     .append(assignGlobal(TypeDouble, 0,
                                          n(2).append(variable(TypeDouble, 0)).tok(TokDivide))),
                 "", 1});
  all.push_back(
      {"a subscript out of range in an assignment",
       Code()
           .append(declareArray(TypeLong, 0, 3))
           .append(declare(TypeDouble, 0))
           .append(assignGlobal(
               TypeDouble, 0,
               n(3).tok(TokElement).byte(TypeLong).word(0).append(subscript(n(1e10))).tok(TokAdd))),
       "", 1});
  all.push_back({"an element store out of range",
                 Code()
                     .append(declareArray(TypeShort, 0, 3))
                     .op(OpAssignGlobalElement)
                     .byte(TypeShort)
                     .word(0)
                     .append(subscript(n(2)))
                     .expr(n(-3e9)),
                 "", 1});
  all.push_back(
      {"a comparison with NaN from memory",
       Code()
           .append(declare(TypeDouble, 0))
           .append(declare(TypeDouble, 1))
           .append(assignGlobal(TypeDouble, 0, n(0).append(n(0)).tok(TokDivide)))
           .append(assignGlobal(TypeDouble, 1, variable(TypeDouble, 0).append(n(1)).tok(TokLess))),
       "", 1});
  // Strings and functions fall back to the byte interpreter in the middle
  // of translated statements.
  all.push_back({"fall-back in between",
                 Code()
                     .append(declare(TypeString, 0))
                     .append(declare(TypeLong, 1))
                     .append(countLoop(1, 1, 3,
                                       Code()
                                           .op(OpAssignGlobal)
                                           .byte(TypeString)
                                           .word(0)
                                           .expr(variable(TypeString, 0).str("ab").tok(TokAdd))
                                           .append(print(Code()
                                                             .fn(FnLen)
                                                             .expr(variable(TypeString, 0))
                                                             .append(variable(TypeLong, 1))
                                                             .tok(TokAdd)))))
                     .append(print(variable(TypeString, 0))),
                 "3\r\n6\r\n9\r\nababab\r\n"});
  // A jump into the middle of a statement runs what the bytes there say:
  // the literal's value bytes hold an OpEndBlock.
  all.push_back(
      {"jump into a statement",
       Code()
           .append(print(Code().str("a")))
           .sub(SubJump)
           .jumpTo("inside")
           .append(print(Code().tok(TokLiteral).byte(1).label("inside").byte(OpEndBlock))),
       "a\r\n"});
  return all;
}

TEST(Translate, BothModesGiveTheSameResults) {
  for (const Case& c : cases()) {
    SCOPED_TRACE(c.name);
    Outcome bytes = runIn(false, c.program);
    Outcome blocks = runIn(true, c.program);
    EXPECT_EQ(bytes.out, c.out) << bytes.err;
    EXPECT_EQ(bytes.status, c.status);
    EXPECT_EQ(blocks.out, bytes.out);
    EXPECT_EQ(blocks.err, bytes.err);
    EXPECT_EQ(blocks.status, bytes.status);
    EXPECT_TRUE(blocks == bytes) << blocks.scratch << " " << bytes.scratch;
    EXPECT_EQ(bytes.blocks, 0);
    EXPECT_GT(blocks.blocks, 0);
    if (c.status != 0) {
      EXPECT_NE(bytes.err.find("Exception"), std::string::npos) << bytes.err;
    }
  }
}

// The step budget ends both runs at the same statement.
TEST(Translate, TheStepBudgetEndsAtTheSameStatement) {
  Code forever =
      Code()
          .append(declare(TypeLong, 0))
          .label("top")
          .append(assignGlobal(TypeLong, 0, variable(TypeLong, 0).append(n(1)).tok(TokAdd)))
          .append(print(Code().str("x")))
          .append(jump("top"));
  for (int64_t budget : {1, 2, 3, 10, 1001}) {
    SCOPED_TRACE(budget);
    Outcome bytes = runIn(false, forever, budget);
    Outcome blocks = runIn(true, forever, budget);
    EXPECT_TRUE(blocks == bytes);
    EXPECT_EQ(bytes.stores[2 * (TypeLong - 1)].size(), 4u);
  }
}

// A raw write into the code bytes is seen by the next execution: the
// translated blocks are dropped and made again from the new bytes.
TEST(Translate, ARawWriteIntoTheCodeIsSeen) {
#ifdef CARRIER_SANITIZED
  GTEST_SKIP() << "the code buffer lies above 2 GiB here";
#endif
  constexpr int32_t kAdded = 0x0A0B0C01;
  constexpr int32_t kPlaceholder = 0x5A5A5A5A;
  // Adds kAdded six times; after the third, a fill of `count` bytes sets
  // the low byte of the added literal to 7, in the loop itself or in a
  // function it calls (a nested run then drops the running block).
  auto program = [&](int count, bool inCall = false) {
    Code fill = Code().sub(SubFillMemory).expr(Code().lng(kPlaceholder)).expr(n(7)).expr(n(count));
    return Code()
        .append(declare(TypeLong, 0))
        .append(declare(TypeLong, 1))
        .label("top")
        .append(
            assignGlobal(TypeLong, 1, variable(TypeLong, 1).append(Code().lng(kAdded)).tok(TokAdd)))
        .append(assignGlobal(TypeLong, 0, variable(TypeLong, 0).append(n(1)).tok(TokAdd)))
        .append(jumpIfFalse(variable(TypeLong, 0).append(n(3)).tok(TokEqual), "skip"))
        .append(inCall ? callSub("patch", 0) : fill)
        .label("skip")
        .append(jumpIfFalse(variable(TypeLong, 0).append(n(6)).tok(TokGreaterEqual), "top"))
        .append(print(variable(TypeLong, 1)))
        .append(jump("end"))
        .append(body("patch", fill))
        .label("end");
  };
  // Points the fills at the low byte of the added literal.
  auto patch = [&](Runtime& rt) {
    // The code bytes are not memory the program is handed: writing into
    // them is the foreign-write case (CARRIER_UNSAFE_MEMORY=1).
    rt.system.memory.allowForeignWrites(true);
    uint8_t* bytes = const_cast<uint8_t*>(rt.code.data());
    uint8_t* added = nullptr;
    std::vector<uint8_t*> placeholders;
    for (CodePosition i = 0; i + 4 <= rt.code.size(); ++i) {
      if (std::memcmp(bytes + i, &kAdded, 4) == 0) added = bytes + i;
      if (std::memcmp(bytes + i, &kPlaceholder, 4) == 0) placeholders.push_back(bytes + i);
    }
    ASSERT_NE(added, nullptr);
    ASSERT_FALSE(placeholders.empty());
    int32_t address = programAddress(added);
    for (uint8_t* placeholder : placeholders) std::memcpy(placeholder, &address, 4);
  };
  Outcome bytes = runIn(false, program(1), 1'000'000, patch);
  Outcome blocks = runIn(true, program(1), 1'000'000, patch);
  int64_t expected = 3 * int64_t{kAdded} + 3 * int64_t{kAdded + 6};
  EXPECT_EQ(bytes.out, std::to_string(expected) + "\r\n");
  EXPECT_TRUE(blocks == bytes) << blocks.out << blocks.err;
  // Without the write the same loop is translated once; with it, again.
  Outcome unwritten = runIn(true, program(0), 1'000'000, patch);
  EXPECT_EQ(unwritten.out, std::to_string(6 * int64_t{kAdded}) + "\r\n");
  EXPECT_GT(blocks.blocks, unwritten.blocks);
  Outcome calledBytes = runIn(false, program(1, true), 1'000'000, patch);
  Outcome calledBlocks = runIn(true, program(1, true), 1'000'000, patch);
  EXPECT_EQ(calledBytes.out, std::to_string(expected) + "\r\n");
  EXPECT_TRUE(calledBlocks == calledBytes) << calledBlocks.out << calledBlocks.err;
}

// A statement cut short by the end of the payload reads zeros, in both
// modes alike.
TEST(Translate, AStatementCutShortByTheEnd) {
  std::vector<Code> endings = {Code().sub(SubPrint),
                               Code().sub(SubPrint).tok(TokLiteral).byte(7).byte(1),
                               Code().op(OpAssignGlobal).byte(TypeDouble).word(0).append(n(2)),
                               Code().sub(SubJump).byte(0xF0)};
  for (const Code& ending : endings) {
    Outcome outcomes[2];
    for (bool translate : {false, true}) {
      StringSink out;
      StringSink err;
      StringSource in;
      Runtime rt({&out, &err, &in});
      rt.translate = translate;
      rt.stack.arm(threadStackEnd());
      rt.stepsLeft = 1000;
      Code main = Code().append(declare(TypeDouble, 0)).print(Code().str("x")).append(ending);
      bool run = loadPayload(rt, Payload().main(main).build());
      outcomes[translate].status = runLoadedProgram(rt, run);
      rt.flushOutput();
      outcomes[translate].out = out.text;
      outcomes[translate].err = err.text;
      outcomes[translate].scratch = rt.scratch.number;
    }
    EXPECT_EQ(outcomes[0].out.substr(0, 3), "x\r\n");
    EXPECT_TRUE(outcomes[0] == outcomes[1]) << outcomes[1].out << outcomes[1].err;
  }
}

}  // namespace
}  // namespace carrier::test

namespace carrier::test {
namespace {

// Calls nest as deep in the translated mode as in the byte interpreter
// before the native stack guard ends them: the runner's frames are no
// larger than the byte loop's.
TEST(Translate, CallsNestAsDeepAsInTheByteInterpreter) {
  Code program = Code()
                     .append(calls::declare(TypeLong, 0))
                     .append(calls::callSub("f", 0))
                     .sub(SubJump)
                     .jumpTo("done")
                     .append(calls::body(
                         "f", Code()
                                  .append(calls::assignGlobal(
                                      TypeLong, 0, calls::variable(TypeLong, 0).num(1).tok(TokAdd)))
                                  .append(calls::callSub("f", 0))))
                     .label("done");
  Outcome bytes = runIn(false, program, 100'000'000);
  Outcome blocks = runIn(true, program, 100'000'000);
  int32_t bytesDepth;
  int32_t blocksDepth;
  std::memcpy(&bytesDepth, bytes.stores[2 * (TypeLong - 1)].data(), 4);
  std::memcpy(&blocksDepth, blocks.stores[2 * (TypeLong - 1)].data(), 4);
  EXPECT_NE(bytes.err.find("Stack overflow"), std::string::npos);
  EXPECT_NE(blocks.err.find("Stack overflow"), std::string::npos);
  EXPECT_GE(blocksDepth, bytesDepth) << bytesDepth << " " << blocksDepth;
}

}  // namespace
}  // namespace carrier::test
