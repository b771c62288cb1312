// The system and process statements and functions, run as programs: the
// command line, the environment, pauses, termination, starting programs,
// raw memory and I/O ports.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "calls_support.h"
#include "platform/memory.h"
#include "platform/ports.h"
#include "platform/process_setup.h"
#include "system_support.h"

namespace carrier::test {
namespace {

using namespace sys;

TEST(CommandLineFunctions, WithoutArguments) {
  Program run(Code()
                  .append(show(call(FnArgCount)))
                  .append(show(call(FnArg, {number(1)})))
                  .append(show(call(FnArg, {number(0)})))
                  .append(show(call(FnArg, {number(-1)}))));
  EXPECT_EQ(run.out(), "0\r\n\r\n/test/program\r\n\r\n");
}

TEST(CommandLineFunctions, ArgumentsByTruncatedIndex) {
  Program run(Code()
                  .append(show(call(FnArgCount)))
                  .append(show(call(FnArg, {number(1.9)})))
                  .append(show(call(FnArg, {number(2)})))
                  .append(show(call(FnArg, {number(3)}))),
              withArguments({"one", "two words"}));
  EXPECT_EQ(run.out(), "2\r\none\r\ntwo words\r\n\r\n");
}

TEST(SetArgument, ExtendsTheListWithEmptyEntries) {
  Program run(Code()
                  .append(statement(SubSetArgument, {number(5.7), text("five")}))
                  .append(statement(SubSetArgument, {number(0), text("renamed")}))
                  .append(show(call(FnArgCount)))
                  .append(show(call(FnArg, {number(5)})))
                  .append(show(call(FnArg, {number(0)}))),
              withArguments({"one"}));
  EXPECT_EQ(run.out(), "5\r\nfive\r\nrenamed\r\n");
  EXPECT_EQ(run.rt.commandLine, (std::vector<std::string>{"renamed", "one", "", "", "", "five"}));
}

TEST(SetArgument, BadIndexesRaise) {
  Program negative(statement(SubSetArgument, {number(-1), text("x")}));
  EXPECT_EQ(negative.err(), "Exception EStringListError: List index out of bounds (-1)\n");
  Program huge(statement(SubSetArgument, {number(2e9), text("x")}));
  EXPECT_EQ(huge.err(), "Exception EOutOfMemory: Out of memory\n");
  EXPECT_EQ(huge.rt.commandLine.size(), 1u);
  Program outside(statement(SubSetArgument, {number(1e10), text("x")}));
  EXPECT_EQ(outside.err(), "Exception EInvalidOp: Invalid floating point operation\n");
}

class Environment : public ::testing::Test {
 protected:
  void TearDown() override {
    for (const char* name : {"CARRIER_T1", "CARRIER_T2", "CARRIER_T3", "CARRIER T4", "CARRIER_T5"})
      ::unsetenv(name);
  }
};

TEST_F(Environment, SetsFromNameEqualsValueOrNameBlankValue) {
  Program run(
      Code()
          .append(statement(SubSetEnvironment, {text("CARRIER_T1=C:\\tools")}))
          .append(statement(SubSetEnvironment, {text("CARRIER_T2 VALUE with=sign")}))
          .append(statement(SubSetEnvironment, {text("CARRIER_T3=")}))
          .append(statement(SubSetEnvironment, {text("CARRIER T4=a b")}))  // "=" comes first
          .append(statement(SubSetEnvironment, {text("=nameless")}))
          .append(statement(SubSetEnvironment, {text("CARRIER_T5")}))  // neither: nothing
          .append(show(call(FnEnviron, {text("CARRIER_T1")})))
          .append(show(call(FnEnviron, {text("CARRIER_T3")})))
          .append(show(call(FnEnviron, {text("CARRIER_UNSET_VARIABLE")}))));
  EXPECT_EQ(run.status, 0) << run.err();
  EXPECT_EQ(run.out(), "C:\\tools\r\n\r\n\r\n");
  EXPECT_STREQ(std::getenv("CARRIER_T1"), "C:\\tools");
  // The first "=" splits; without one, the first blank.
  EXPECT_STREQ(std::getenv("CARRIER_T2 VALUE with"), "sign");
  ::unsetenv("CARRIER_T2 VALUE with");
  ASSERT_NE(std::getenv("CARRIER_T3"), nullptr);
  EXPECT_STREQ(std::getenv("CARRIER_T3"), "");
  EXPECT_STREQ(std::getenv("CARRIER T4"), "a b");
  EXPECT_EQ(std::getenv("CARRIER_T5"), nullptr);
}

TEST_F(Environment, NameBlankValueWithoutAnEqualsSign) {
  Program run(Code()
                  .append(statement(SubSetEnvironment, {text("CARRIER_T2 some value")}))
                  .append(show(call(FnEnviron, {text("CARRIER_T2")}))));
  EXPECT_EQ(run.out(), "some value\r\n");
}

TEST_F(Environment, ValuesAreReadUpToTheirLimit) {
  ::setenv("CARRIER_T1", std::string(40000, 'v').c_str(), 1);
  Program run(show(call(FnLen, {call(FnEnviron, {text("CARRIER_T1")})})));
  EXPECT_EQ(run.out(), "31999\r\n");
}

TEST(Sleep, PausesAndRejectsTimesOutsideItsRange) {
  auto start = std::chrono::steady_clock::now();
  Program run(Code().append(statement(SubSleep, {number(0.05)})).append(show(text("woke"))));
  auto elapsed = std::chrono::steady_clock::now() - start;
  EXPECT_EQ(run.out(), "woke\r\n");
  EXPECT_GE(elapsed, std::chrono::milliseconds(50));
  Program negative(Code().append(statement(SubSleep, {number(-5)})).append(show(text("went on"))));
  EXPECT_EQ(negative.out(), "went on\r\n");
  Program outside(statement(SubSleep, {number(3e6)}));
  EXPECT_EQ(outside.err(), "Exception EInvalidOp: Invalid floating point operation\n");
}

TEST(Terminate, EndsTheProgramAtOnceEvenInsideASubroutine) {
  Program top(Code().append(show(text("a"))).sub(SubTerminate).append(show(text("b"))));
  EXPECT_EQ(top.status, 0);
  EXPECT_EQ(top.out(), "a\r\n");
  Code program;
  program.append(calls::callSub("body", 0))
      .append(show(text("after the call")))
      .byte(OpEndBlock)
      .append(calls::body("body", Code().append(show(text("inside"))).sub(SubTerminate)));
  Program nested(program);
  EXPECT_EQ(nested.status, 0) << nested.err();
  EXPECT_EQ(nested.out(), "inside\r\n");
  EXPECT_EQ(nested.err(), "");
}

class Programs : public TempDirTest {};

TEST_F(Programs, RunWaitWaitsForTheChild) {
  Program run(
      Code()
          .append(statement(SubRunWait, {text("sh -c \"sleep 0.1; echo done > waited.txt\"")}))
          .append(show(call(FnFileExists, {text("waited.txt")})))
          .append(statement(SubRunWait, {text("no-such-program-carrier")}))
          .append(show(text("went on"))),
      processesAllowed());
  EXPECT_EQ(run.status, 0) << run.err();
  EXPECT_EQ(run.out(), "1\r\nwent on\r\n");
  EXPECT_EQ(readFile("waited.txt"), "done\n");
}

TEST_F(Programs, RunStartsWithoutWaitingAndExecGivesAHandle) {
  Program run(
      Code()
          .append(statement(SubRun, {text("sh -c \"echo ran > ran.txt\"")}))
          .append(
              show(Code().append(call(FnExec, {text("true"), number(1)})).lng(0).tok(TokGreater)))
          .append(show(call(FnExec, {text("no-such-program-carrier"), number(1)}))),
      processesAllowed());
  EXPECT_EQ(run.out(), "-1\r\n0\r\n");
  for (int i = 0; i < 500 && readFile("ran.txt") != "ran\n"; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_EQ(readFile("ran.txt"), "ran\n");
}

TEST_F(Programs, RefusedByPolicyLikeAProgramThatCannotStart) {
  Program run(Code()
                  .append(statement(SubRunWait, {text("sh -c \"echo x > refused.txt\"")}))
                  .append(statement(SubRun, {text("sh -c \"echo x > refused.txt\"")}))
                  .append(show(call(FnExec, {text("true"), number(1)})))
                  .append(show(text("went on"))));
  EXPECT_EQ(run.out(), "0\r\nwent on\r\n");
  EXPECT_FALSE(exists("refused.txt"));
}

TEST_F(Programs, OutputPrintedBeforeAStartComesFirst) {
  // The engine's output and the child's share one file.
  int file = ::open("shared.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644);
  ASSERT_GE(file, 0);
  int savedOut = ::dup(1);
  ::dup2(file, 1);
  {
    FdSink out(1);
    StringSink err;
    StringSource in;
    Runtime rt({&out, &err, &in});
    rt.stack.arm(threadStackEnd());
    rt.commandLine.push_back("/test/program");
    Code main = Code()
                    .append(show(text("before")))
                    .append(statement(SubRunWait, {text("sh -c \"echo child\"")}))
                    .append(show(text("after")));
    main.byte(OpEndBlock).byte(0);
    runLoadedProgram(rt, loadPayload(rt, Payload().main(main).build()));
  }
  ::dup2(savedOut, 1);
  ::close(savedOut);
  ::close(file);
  EXPECT_EQ(readFile("shared.txt"), "before\r\nchild\nafter\r\n");
}

TEST(ProcessFunctions, ConsoleAndStandardHandles) {
  Program run(Code()
                  .append(show(call(FnIsConsole)))
                  .append(show(call(FnStdInHandle)))
                  .append(show(call(FnStdOutHandle))));
  EXPECT_EQ(run.out(), "1\r\n3\r\n7\r\n");
}

// Memory the tests hand to programs by address: the engine is linked low,
// so its static data lies below 2 GiB.
char scratchBytes[64];

double addressOf(const void* pointer) {
  return programAddress(pointer);
}

// Writes into memory that is not the program's own need foreign writes
// allowed (CARRIER_UNSAFE_MEMORY=1).
TEST(RawMemory, CopyFillCompareAndReadText) {
  RunSettings foreign;
  foreign.foreignWrites = true;
  std::memset(scratchBytes, 0, sizeof scratchBytes);
  std::memcpy(scratchBytes, "source", 7);
  double base = addressOf(scratchBytes);
  Program run(Code()
                  .append(statement(SubCopyMemory, {number(base + 16), number(base), number(7)}))
                  .append(statement(SubFillMemory,
                                    {number(base + 32), number(0x141), number(3)}))  // low 8 bits
                  .append(show(call(FnPeekText, {number(base + 16)})))
                  .append(show(call(FnPeekText, {number(base + 32)})))
                  .append(show(call(FnCompareMemory, {number(base), number(base + 16), number(7)})))
                  .append(show(call(FnCompareMemory, {number(base), number(base + 32), number(3)})))
                  .append(show(call(FnCompareMemory, {number(base), number(0), number(0)})))
                  .append(show(call(FnPeekText, {number(0)}))),
              foreign);
  EXPECT_EQ(run.status, 0) << run.err();
  EXPECT_EQ(run.out(), "source\r\nAAA\r\n-1\r\n0\r\n-1\r\n\r\n");
  EXPECT_EQ(std::string(scratchBytes + 16), "source");
}

TEST(RawMemory, BadAddressesRaiseTheAccessViolation) {
  std::memset(scratchBytes, 'x', sizeof scratchBytes);
  double base = addressOf(scratchBytes);
  struct Case {
    Code statement;
    const char* error;
  } cases[] = {
      {statement(SubCopyMemory, {number(base), number(0), number(4)}),
       "Exception EAccessViolation: Access violation at address 00000000. Read of address "
       "00000000\n"},
      {statement(SubCopyMemory, {number(16), number(base), number(4)}),
       "Exception EAccessViolation: Access violation at address 00000000. Write of address "
       "00000010\n"},
      {statement(SubFillMemory, {number(-8), number(0), number(4)}),
       "Exception EAccessViolation: Access violation at address 00000000. Write of address "
       "FFFFFFF8\n"},
      // A negative count is a count of more than 2 GiB: it runs off the mapped memory.
      {statement(SubFillMemory, {number(0x1000), number(0), number(-1)}),
       "Exception EAccessViolation: Access violation at address 00000000. Write of address "
       "00001000\n"},
      {show(call(FnPeekText, {number(1)})),
       "Exception EAccessViolation: Access violation at address 00000000. Read of address "
       "00000001\n"},
      {show(call(FnCompareMemory, {number(base), number(64), number(2)})),
       "Exception EAccessViolation: Access violation at address 00000000. Read of address "
       "00000040\n"},
  };
  // The same errors whether writes are limited to the program's memory or
  // may go anywhere writable.
  for (bool foreign : {false, true}) {
    RunSettings settings;
    settings.foreignWrites = foreign;
    for (const Case& c : cases) {
      Program run(Code().append(c.statement).append(show(text("not reached"))), settings);
      EXPECT_EQ(run.status, 1);
      EXPECT_EQ(run.err(), c.error) << "foreign writes " << foreign;
      EXPECT_EQ(run.out(), "");
    }
  }
  EXPECT_EQ(scratchBytes[0], 'x');  // a failed copy wrote nothing
}

TEST(Ports, SpeakerPortsAreEmulatedOthersArePrivileged) {
  Program run(
      Code()
          .append(statement(SubPortOutByte, {number(0x61), number(0x103)}))  // low 8 bits: 3
          .append(show(call(FnPortInByte, {number(0x61)}))));
  EXPECT_EQ(run.status, 0) << run.err();
  EXPECT_EQ(std::stoi(run.out()) & 3, 3);
  EXPECT_EQ(run.rt.ports.speakerControl() & 3, 3);
  for (const Code& code :
       {statement(SubPortOutByte, {number(0x378), number(1)}),
        statement(SubPortOutWord, {number(0x80), number(1)}),
        show(call(FnPortInByte, {number(0x60)})), show(call(FnPortInWord, {number(0x3F8)}))}) {
    Program privileged(code);
    EXPECT_EQ(privileged.err(), "Exception EPrivilege: Privileged instruction\n");
  }
  Program silent(Code()
                     .append(statement(SubPortOutByte, {number(0x61), number(0)}))
                     .append(show(call(FnPortInWord, {number(0x61)}))));
  EXPECT_EQ(silent.status, 0) << silent.err();
}

}  // namespace
}  // namespace carrier::test
