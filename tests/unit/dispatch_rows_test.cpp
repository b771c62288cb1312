// The vocabulary rows as the dispatch sees them: the flags the tools rely
// on, the result kind each function row states, and the interfaces through
// which the interpreter reaches the object system and external calls.
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <utility>

#include "builtins_eval.h"
#include "core/object_kinds.h"
#include "core/opcodes.h"
#include "core/tokens.h"
#include "exec/external_calls.h"
#include "exec/object_access.h"
#include "language_builder.h"

namespace carrier::test {
namespace {

TEST(VocabularyRows, OnlyTheRunEndersAndCallsCarryFlags) {
  struct Table {
    const CodeTable& rows;
    std::set<int> endsRun;
    std::set<int> postCallCheck;
  } tables[] = {
      {kOpcodeRows, {OpReturn, OpEndBlock}, {}},
      {kSubStatementRows, {SubExitCall}, {SubCall, SubCallExternal, SubCallExternalFunction}},
      {kTokenRows, {TokEnd}, {TokCall, TokCallExternal, TokCallAddress}},
      {kFunctionRows, {}, {}},
  };
  for (const Table& table : tables) {
    for (int code = 0; code < 256; ++code) {
      const CodeInfo& row = table.rows[code];
      EXPECT_EQ(row.endsRun(), table.endsRun.count(code) == 1) << row.name << " " << code;
      EXPECT_EQ(row.postCallCheck(), table.postCallCheck.count(code) == 1)
          << row.name << " " << code;
    }
  }
}

// The arguments of a function row by its layout letters: each E the number
// 1, an absent optional argument, an empty list, zero inline operands.
Code argumentsByLayout(const char* letters) {
  Code code;
  for (const char* letter = letters; *letter != '\0'; ++letter) {
    switch (*letter) {
      case 'E': code.expr(Code().num(1)); break;
      case 'm':
      case 'L': code.byte(11); break;
      case 'b': code.byte(0); break;
      case 'w': code.word(0); break;
      case 'p': code.dword(0); break;
      default: ADD_FAILURE() << "letter " << *letter;
    }
  }
  return code;
}

TEST(VocabularyRows, EveryFunctionGivesTheKindItsRowStatesAndReadsItsLayout) {
  int checked = 0;
  for (int code = 0; code < 256; ++code) {
    const CodeInfo& row = kFunctionRows[code];
    if (row.name == nullptr || row.result == RowResult::Varies) continue;
    if (std::string(row.operands).find('*') != std::string::npos) continue;
    Code tokens = Code().fn(static_cast<uint8_t>(code)).append(argumentsByLayout(row.operands));
    Evaluated result = evaluate(tokens, [](Runtime& rt) {
      rt.policy.allowProcesses = false;
      rt.policy.allowWindowSystem = false;  // the graphical ones raise: nothing to compare
    });
    if (!result.error.empty()) continue;  // raised on these arguments: nothing to compare
    ++checked;
    EXPECT_EQ(result.kind, static_cast<uint8_t>(row.result)) << row.name;
    EXPECT_EQ(result.end, static_cast<CodePosition>(tokens.size()) + 1) << row.name;
  }
  EXPECT_GE(checked, 90);
}

TEST(VocabularyRows, UnbuiltFunctionsReadTheirOperandsAndGiveTheEmptyValue) {
  for (uint8_t code : {FnCallback, FnLibraryHandle}) {
    const CodeInfo& row = kFunctionRows[code];
    // A string expression before the call: the call's 0 replaces it as the
    // kind produced last.
    Code tokens = Code().str("x").fn(code).append(argumentsByLayout(row.operands));
    Evaluated result = evaluate(tokens);
    EXPECT_EQ(result.error, "") << row.name;
    EXPECT_EQ(result.kind, kNumberResult) << row.name;
    EXPECT_EQ(result.number, 0) << row.name;
    EXPECT_EQ(result.end, static_cast<CodePosition>(tokens.size()) + 1) << row.name;
  }
}

TEST(VocabularyRows, KindFactsFollowTheKindRows) {
  for (int code = 0; code < 256; ++code) {
    auto c = static_cast<uint8_t>(code);
    const ObjectKindInfo* info = objectKindInfo(c);
    EXPECT_EQ(isObjectKind(c), info != nullptr) << code;
    bool arrays = code == 9 || code == 29 || (info != nullptr && info->arrays);
    EXPECT_EQ(hasElementIndex(c), arrays) << code;
  }
}

// External calls that record what reached them and give a number.
class RecordingExternalCalls final : public ExternalCalls {
 public:
  explicit RecordingExternalCalls(std::string* log) : log_(log) {}
  void procedureCall(Runtime& rt) override { *log_ += "procedure@" + at(rt) + ";"; }
  void functionCall(Runtime& rt) override {
    *log_ += "function@" + at(rt) + ";";
    rt.scratch.number = 7;
  }

 private:
  static std::string at(Runtime& rt) { return std::to_string(rt.code.position()); }
  std::string* log_;
};

// Member reads that record the object named and push its index plus the
// member code; everything else goes to the engine's object system.
class RecordingObjectAccess final : public ObjectAccess {
 public:
  RecordingObjectAccess(std::unique_ptr<ObjectAccess> engine, std::string* log)
      : engine_(std::move(engine)), log_(log) {}
  void memberRead(Runtime&, Evaluation& ev, uint8_t kind, int32_t index, uint8_t member) override {
    *log_ += "read " + std::to_string(kind) + "/" + std::to_string(index) + "/" +
             std::to_string(member) + ";";
    ev.pushNumber(index + member);
  }
  void memberWrite(Runtime& rt, uint8_t kind, int32_t index, uint8_t member) override {
    engine_->memberWrite(rt, kind, index, member);
  }
  int32_t elementIndex(Runtime& rt, uint8_t kind, int32_t array) override {
    return engine_->elementIndex(rt, kind, array);
  }
  void declareObject(Runtime& rt, uint8_t kind) override { engine_->declareObject(rt, kind); }
  void declareObjectArray(Runtime& rt, uint8_t kind, int32_t array,
                          const ArrayShape& shape) override {
    engine_->declareObjectArray(rt, kind, array, shape);
  }
  void resizeObjectArray(Runtime& rt, uint8_t kind, int32_t array,
                         const ArrayShape& shape) override {
    engine_->resizeObjectArray(rt, kind, array, shape);
  }

 private:
  std::unique_ptr<ObjectAccess> engine_;
  std::string* log_;
};

TEST(SubsystemInterfaces, ExternalCallsGoThroughTheRuntimesImplementation) {
  std::string log;
  // The statement form, then the post-call check sees the next statement;
  // the token form pushes the call's number as its type says (7: double).
  Code main;
  main.sub(SubCallExternal).print(Code().str("after"));
  main.print(Code().tok(TokCallExternal).byte(7));
  RunResult r = runAndInspect(
      main, [](Runtime&) {}, 1'000'000,
      [&log](Runtime& rt) { rt.externalCalls = std::make_unique<RecordingExternalCalls>(&log); });
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out, "after\r\n7\r\n");
  EXPECT_EQ(log.substr(0, 10), "procedure@");
  EXPECT_NE(log.find(";function@"), std::string::npos) << log;
}

TEST(SubsystemInterfaces, MemberReadsGoThroughTheRuntimesObjectAccess) {
  std::string log;
  Code main;
  main.print(Code().tok(TokMember).byte(KindStringList).word(3).byte(20));
  RunResult r = runAndInspect(
      main, [](Runtime&) {}, 1'000'000,
      [&log](Runtime& rt) {
        rt.objectAccess = std::make_unique<RecordingObjectAccess>(std::move(rt.objectAccess), &log);
      });
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out, "23\r\n");
  EXPECT_EQ(log, "read 74/3/20;");
}

}  // namespace
}  // namespace carrier::test
