// The disassembler's text assembles back to the very payload it came from:
// crafted payloads, random byte strings, random payloads built form by form
// from the vocabulary tables, and mutations of them.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "asm/assembler.h"
#include "asm/disassembler.h"
#include "asm/form_io.h"
#include "asm/forms.h"
#include "core/functions.h"
#include "core/opcodes.h"
#include "core/tokens.h"
#include "payload_builder.h"

namespace carrier::tools {
namespace {

using Bytes = std::vector<uint8_t>;

// Checks the round trip and returns the text.
std::string expectRoundTrip(const Bytes& payload, const std::string& what) {
  std::string text = disassemble(payload);
  Bytes back;
  try {
    back = assemble(text, "roundtrip.cas");
  } catch (const AsmError& error) {
    ADD_FAILURE() << what << ": the disassembly does not assemble: " << error.what() << "\n"
                  << text;
    return text;
  }
  EXPECT_EQ(back, payload) << what << "\n" << text;
  return text;
}

Bytes fromBuilder(const test::Payload& payload) {
  return payload.build();
}

Bytes concat(std::initializer_list<Bytes> parts) {
  Bytes all;
  for (const Bytes& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

// An empty data record, then the statements.
Bytes program(const Bytes& statements) {
  return concat({{0, 4, 0, 0, 0}, statements});
}

Bytes literalDouble(double value) {
  Bytes bytes{TokLiteral, LitDouble, 0, 0, 0, 0, 0, 0, 0, 0};
  std::memcpy(bytes.data() + 2, &value, 8);
  return bytes;
}

Bytes literalSingleBits(uint32_t bits) {
  Bytes bytes{TokLiteral, LitSingle, 0, 0, 0, 0};
  std::memcpy(bytes.data() + 2, &bits, 4);
  return bytes;
}

Bytes literalDoubleBits(uint64_t bits) {
  double value;
  std::memcpy(&value, &bits, 8);
  return literalDouble(value);
}

Bytes print(const Bytes& expression) {
  return concat({{OpStatement, SubPrint}, expression, {TokEnd, 0}});
}

struct Crafted {
  const char* name;
  Bytes payload;
};

std::vector<Crafted> craftedPayloads() {
  test::Code sub;
  sub.label("f").dword(0).op(OpSetResult).expr(test::Code().num(2.5)).op(OpReturn);
  test::Code callProgram;
  callProgram.sub(SubCall).byte(0).positionOf("f").byte(33);
  callProgram.print(test::Code().str("after")).op(OpEndBlock);
  callProgram.sub(SubJump).jumpTo("end").append(sub).label("end").op(OpEndBlock);

  return {
      {"empty payload", {}},
      {"one byte", {7}},
      {"four bytes", {0, 4, 0, 0}},
      {"data record only", {0, 4, 0, 0, 0}},
      {"data record with a tag", {0x2a, 4, 0, 0, 0, 0}},
      {"data record too long", {0, 9, 0, 0, 0, 1}},
      {"data record length below 4", {0, 2, 0, 0, 0, 5, 5}},
      {"skipped record cut short", {10, 8, 0, 0, 0, 1}},
      {"skipped record length 0", {10, 0, 0, 0, 0, 0, 4, 0, 0, 0}},
      {"resource record negative length", {18, 0xff, 0xff, 0xff, 0xff, 0, 4, 0, 0, 0}},
      {"records of every kind",
       fromBuilder(test::Payload()
                       .skipped("skip me")
                       .resource("\x01\x02\xff")
                       .resource("")
                       .dataText("12")
                       .dataExpression(test::Code().num(3).num(4).tok(TokAdd))
                       .main(test::Code().print(test::Code().str("x")).op(OpEndBlock)))},
      {"data tag 10 after a resource", {18, 0, 0, 0, 0, 10, 4, 0, 0, 0, 34, 0}},
      {"data text item cut short", {0, 9, 0, 0, 0, 2, 200, 0, 1, 2, 34}},
      {"data expression item without its end", {0, 8, 0, 0, 0, 5, 2, 1, 7, 34}},
      {"data expression item with lead 11", {0, 8, 0, 0, 0, 11, 2, 1, 7, 11, 34}},
      {"print a number", program(concat({print(literalDouble(2.5)), {34}}))},
      {"literal forms", program(concat({print({TokLiteral, LitByte, 200}),
                                        print({TokLiteral, LitShort, 0xfd, 0xff}),
                                        print({TokLiteral, LitLong, 5, 0, 0, 0}),
                                        print({TokLiteral, LitWord, 0xff, 0xff}),
                                        print({TokLiteral, LitLong2, 0xff, 0xff, 0xff, 0x7f}),
                                        print({TokLiteral, 9}),
                                        print({TokLiteral, 255}),
                                        {34}}))},
      {"awkward doubles", program(concat({print(literalDouble(-0.0)),
                                          print(literalDouble(0.1)),
                                          print(literalDouble(1e300)),
                                          print(literalDouble(5e-324)),
                                          print(literalDouble(1.0 / 3)),
                                          print(literalDouble(123456789012345678901.0)),
                                          print(literalDouble(1e10)),
                                          print(literalDoubleBits(0x7ff0000000000000)),
                                          print(literalDoubleBits(0xfff0000000000000)),
                                          print(literalDoubleBits(0x7ff8000000000001)),
                                          print(literalDoubleBits(0xfff8000000000000)),
                                          {34}}))},
      {"awkward singles", program(concat({print(literalSingleBits(0x80000000)),
                                          print(literalSingleBits(0x3dcccccd)),
                                          print(literalSingleBits(0x00000001)),
                                          print(literalSingleBits(0x7f800000)),
                                          print(literalSingleBits(0x7fc00001)),
                                          {34}}))},
      {"string escapes",
       program(concat({print({TokLiteral, 0, 6, 0, '"', '\\', 0, '\r', 0xff, 'a'}), {34}}))},
      {"empty expression and ignored tokens",
       program(concat({print({}), print({0, 4, 200, 66}), {34}}))},
      {"unknown opcodes and subcodes", program({2, 4, 200, 0, 9, 0, 80, 0, 255, 34})},
      {"statement cut short", program({0, 2, 2, 0, 5, 0, 'a'})},
      {"expression without an end", program({0, 4, 2, 3, 1, 0, 0, 0})},
      {"jumps forward, backward, to the end and outside",
       program({0,    5,    5,    0, 0, 0, 0, 4, 2, 3, 0, 0,    0, 0, 11, 0xf1,
                0xff, 0xff, 0xff, 0, 5, 0, 0, 0, 0, 0, 5, 0x40, 0, 0, 0,  34})},
      {"call with a header and a post-call block", fromBuilder(test::Payload().main(callProgram))},
      {"post-call block inside an expression",
       program(concat({{OpStatement, SubPrint, TokCall, 3, 0, 1, 0, 0, 0, 33},
                       print({TokLiteral, 3, 1, 0, 0, 0}),
                       {OpEndBlock, TokLiteral, 3, 1, 0, 0, 0, TokAdd, TokEnd, 0, 34}}))},
      {"call arguments by value and by reference",
       program(
           {OpStatement, SubCall, 4,    1,  0, 0,          0, 3, TokLiteral,
            3,           1,       0,    0,  0, TokEnd,                    // value
            16,          2,       0,                                      // an array
            9,           0xff,    0xff, 1,                                // a passed-on reference
            29,          3,       0,    38, 1, TokLiteral, 1, 2, TokEnd,  // a record-array element
            34})},
      {"declarations",
       program({OpStatement, SubDeclare, 0, 1, 7, 3, 0,                            // a double
                OpStatement, SubDeclare, 1, 1, 8, 2, 0, TokLiteral, 1, 5, TokEnd,  // a fixed string
                OpStatement, SubDeclare, 0, 1, 20,                                 // no type
                OpStatement, SubDeclare, 0, 3, TokLiteral, 1, 10, TokEnd, 0, 0, TokLiteral, 1, 1,
                TokEnd, 9, TokLiteral, 1, 3, TokEnd, 11, 3, 0, 0,  // a two-dimensional array, the
                                                                   // second dimension 1 to 3
                34})},
      {"console colour and cursor forms", program({OpStatement,
                                                   SubConsoleColour,
                                                   0,
                                                   TokLiteral,
                                                   1,
                                                   14,
                                                   TokEnd,
                                                   11,
                                                   OpStatement,
                                                   SubConsoleColour,
                                                   11,
                                                   TokLiteral,
                                                   1,
                                                   1,
                                                   TokEnd,
                                                   OpStatement,
                                                   SubMoveCursor,
                                                   0,
                                                   TokLiteral,
                                                   1,
                                                   2,
                                                   TokEnd,
                                                   2,
                                                   TokLiteral,
                                                   1,
                                                   9,
                                                   TokEnd,
                                                   OpStatement,
                                                   SubMoveCursor,
                                                   11,
                                                   11,
                                                   TokLiteral,
                                                   1,
                                                   9,
                                                   TokEnd,
                                                   34})},
      {"functions",
       program(concat({print({TokFunction, FnLen, TokLiteral, 0, 2, 0, 'h', 'i', TokEnd}),
                       print({TokFunction, FnRandom, 11}),
                       print({TokFunction, FnRandom, 7, TokLiteral, 1, 6, TokEnd}),
                       print({TokFunction, 61, TokFunction, 200}),
                       {34}}))},
      {"member statement without a readable form",
       program({OpSetMember, 30, 0, 0, 0, 2, 0, 1, 0, 'x', 11, 0, SubJump, 0, 0, 0, 0, 34})},
      {"member of a code that is no kind", program({OpSetMember, 99, 0, 0, 7, 34})},
      {"external call record", program({OpStatement, SubCallExternal, 1, 0, 'k', 1, 0, 'f', 1, 3,
                                        TokLiteral, 1, 1, TokEnd, 34})},
  };
}

TEST(ToolsRoundTrip, CraftedPayloads) {
  for (const Crafted& crafted : craftedPayloads()) expectRoundTrip(crafted.payload, crafted.name);
}

TEST(ToolsRoundTrip, WellFormedProgramsDecodeWithoutRawBytes) {
  for (const Crafted& crafted : craftedPayloads()) {
    std::string name = crafted.name;
    if (name != "records of every kind" && name != "call with a header and a post-call block" &&
        name != "literal forms" && name != "declarations" && name != "functions" &&
        name != "call arguments by value and by reference" &&
        name != "post-call block inside an expression")
      continue;
    std::string text = disassemble(crafted.payload);
    EXPECT_EQ(text.find(".byte "), std::string::npos) << name << "\n" << text;
  }
}

TEST(ToolsRoundTrip, LabelsAndHeadersAreRecovered) {
  std::string text;
  for (const Crafted& crafted : craftedPayloads())
    if (std::string(crafted.name) == "call with a header and a post-call block")
      text = disassemble(crafted.payload);
  ASSERT_NE(text.find("SubCall 0 L"), std::string::npos) << text;
  EXPECT_NE(text.find(".postcall"), std::string::npos) << text;
  EXPECT_NE(text.find("SubJump L"), std::string::npos) << text;
  EXPECT_NE(text.find(".dword 0"), std::string::npos) << text;
}

// FnLen (FnLen (... ("x"))) nested depth times, as a statement.
Bytes nestedLength(int depth) {
  Bytes statement{OpStatement, SubPrint};
  for (int i = 0; i < depth; ++i) statement.insert(statement.end(), {TokFunction, FnLen});
  statement.insert(statement.end(), {TokLiteral, LitByte, 1});
  statement.insert(statement.end(), static_cast<size_t>(depth) + 1, TokEnd);
  statement.insert(statement.end(), {0, OpEndBlock});
  return program(statement);
}

TEST(ToolsRoundTrip, DeepNestingStaysWithinLimits) {
  std::string shallow = expectRoundTrip(nestedLength(kMaxNesting - 1), "nesting at the limit");
  EXPECT_EQ(shallow.find(".byte "), std::string::npos);
  // Deeper than the limit: shown raw, still the same bytes; a hostile depth
  // does not exhaust the stack.
  std::string deep = expectRoundTrip(nestedLength(kMaxNesting), "nesting beyond the limit");
  EXPECT_NE(deep.find(".byte "), std::string::npos);
  expectRoundTrip(nestedLength(200000), "hostile nesting");
  std::string text = ".main SubPrint (";
  for (int i = 0; i < kMaxNesting; ++i) text += "FnLen (";
  text.append("1").append(kMaxNesting + 1, ')').append(" 0");
  try {
    assemble(text, "t.cas");
    ADD_FAILURE() << "no error for deep nesting";
  } catch (const AsmError& error) {
    EXPECT_EQ(std::string(error.what()), "t.cas:1: expressions nested more than 400 deep");
  }
}

TEST(ToolsRoundTrip, RandomByteStrings) {
  std::mt19937 random(20240611);
  for (int i = 0; i < 3000; ++i) {
    Bytes payload(random() % 160);
    for (uint8_t& b : payload) b = static_cast<uint8_t>(random());
    // Half of them get a plausible record head so the statements are reached.
    if (i % 2 == 0 && payload.size() >= 5) {
      payload[0] = 0;
      payload[1] = 4;
      payload[2] = payload[3] = payload[4] = 0;
    }
    expectRoundTrip(payload, "random " + std::to_string(i));
    if (HasFailure()) return;
  }
}

// Writes random bytes form by form, so that every operand routine runs.
// Strict: only codes and forms the tools can show, so the text must hold
// no raw bytes at all.
class RandomForms final : public FormIo {
 public:
  explicit RandomForms(uint32_t seed, bool strict = false) : random_(seed), strict_(strict) {}

  // Thrown in strict mode to drop a statement that reached a form without text.
  struct Retry {};

  Bytes payload() {
    out_.clear();
    int skipped = pick(3) == 0 ? 1 : 0;
    for (int i = 0; i < skipped; ++i) record(10, 4, pick(8));
    for (int i = pick(3); i > 0; --i) record(18, 0, pick(8));
    size_t lengthAt = out_.size() + 1;
    out_.push_back(static_cast<uint8_t>(pick(2) ? 0 : 77));
    put32(0);
    for (int i = pick(3); i > 0; --i) {
      if (pick(2)) {
        out_.push_back(2);
        countedText();
      } else {
        size_t start = out_.size();
        try {
          out_.push_back(pick(2) ? 0 : 7);
          expression();
        } catch (const Retry&) {
          out_.resize(start);
          depth_ = 0;
        }
      }
    }
    int32_t length = static_cast<int32_t>(out_.size() - lengthAt);
    std::memcpy(out_.data() + lengthAt, &length, 4);
    for (int i = 1 + pick(12); i > 0; --i) statement();
    return out_;
  }

  uint8_t byte() override {
    static const uint8_t interesting[] = {0,  1,  2,  3,  7,  8,  9,  11, 12, 13,  16,  19,
                                          21, 22, 29, 30, 37, 38, 40, 63, 99, 201, 254, 255};
    uint8_t value =
        pick(4) == 0 ? static_cast<uint8_t>(random_()) : interesting[pick(sizeof interesting)];
    out_.push_back(value);
    return value;
  }
  uint16_t word() override {
    uint16_t value = pick(8) == 0 ? 0xFFFF : static_cast<uint16_t>(pick(300));
    put16(value);
    return value;
  }
  int16_t shortValue() override { return static_cast<int16_t>(word()); }
  int32_t integer() override {
    auto value = static_cast<int32_t>(random_());
    put32(value);
    return value;
  }
  void distance() override { put32(static_cast<int32_t>(pick(80)) - 30); }
  // Strict call targets lie outside the payload: a target inside it is
  // shown as a 4-byte header, which would cut a random statement apart.
  void position() override { put32(strict_ ? 0x7fff0000 : static_cast<int32_t>(pick(120))); }
  void single() override { put32(static_cast<int32_t>(random_())); }
  void real() override {
    put32(static_cast<int32_t>(random_()));
    put32(static_cast<int32_t>(random_()));
  }
  void countedText() override {
    size_t length = pick(6);
    put16(static_cast<uint16_t>(length));
    for (size_t i = 0; i < length; ++i) out_.push_back(static_cast<uint8_t>(random_()));
  }
  void expression() override {
    if (++depth_ < 4) {
      for (int i = pick(4); i > 0; --i) token();
    }
    --depth_;
    out_.push_back(TokEnd);
  }
  uint8_t marker() override {
    uint8_t value = pick(2) ? kAbsent : (pick(3) ? kPresent : 2);
    out_.push_back(value);
    return value;
  }
  void list() override {
    for (int i = pick(3); i > 0; --i) {
      out_.push_back(pick(3) ? kPresent : 5);
      expression();
    }
    out_.push_back(kAbsent);
  }
  void subscripts() override {
    int count = pick(3);
    out_.push_back(static_cast<uint8_t>(count));
    for (int i = 0; i < std::max(count, 1); ++i) expression();
  }
  void countedList() override {
    int count = pick(3);
    out_.push_back(static_cast<uint8_t>(count));
    for (int i = 0; i < count; ++i) expression();
  }
  void postCall() override {
    if (pick(3) != 0) return;
    out_.push_back(kPostCallBlock);
    for (int i = pick(2); i > 0; --i) {
      // A statement that ends the run also ends the block.
      if (statement()) return;
    }
    out_.push_back(OpEndBlock);
  }
  void unknownForm(const char*) override {
    if (strict_) throw Retry{};
    for (int i = pick(4); i > 0; --i) out_.push_back(static_cast<uint8_t>(random_()));
  }

 private:
  size_t pick(size_t n) { return n == 0 ? 0 : random_() % n; }
  void put16(uint16_t v) { out_.insert(out_.end(), {uint8_t(v), uint8_t(v >> 8)}); }
  void put32(int32_t v) {
    auto u = static_cast<uint32_t>(v);
    out_.insert(out_.end(), {uint8_t(u), uint8_t(u >> 8), uint8_t(u >> 16), uint8_t(u >> 24)});
  }
  void record(uint8_t tag, int extra, size_t body) {
    out_.push_back(tag);
    put32(static_cast<int32_t>(body) + extra);
    for (size_t i = 0; i < body; ++i) out_.push_back(static_cast<uint8_t>(random_()));
  }

  // Returns true when the statement ends its run.
  bool statement() {
    if (++statementDepth_ > 3) {
      --statementDepth_;
      out_.push_back(OpEndBlock);
      return true;
    }
    size_t start = out_.size();
    int savedDepth = depth_;
    bool ends = true;
    for (int attempt = 0;; ++attempt) {
      try {
        if (attempt == 20)
          out_.push_back(OpEndBlock);
        else
          anyStatement();
        break;
      } catch (const Retry&) {
        out_.resize(start);
        depth_ = savedDepth;
      }
    }
    uint8_t opcode = out_[start];
    ends = endsRun(opcode, opcode == OpStatement && out_.size() > start + 1 ? out_[start + 1] : 0);
    --statementDepth_;
    return ends;
  }

  void anyStatement() {
    uint8_t code = static_cast<uint8_t>(random_());
    if (pick(10) == 0 && !strict_) {
      out_.push_back(code);  // any opcode, mostly without a meaning
    } else if (pick(3) == 0) {
      while (opcodeInfo(code).name == nullptr) ++code;
      out_.push_back(code);
      opcodeForm(*this, code);
    } else {
      code = static_cast<uint8_t>(code % 80);
      out_.push_back(OpStatement);
      out_.push_back(code);
      subStatementForm(*this, code);
      if (hasPostCallCheck(OpStatement, code)) postCall();
    }
    if (!strict_ && pick(6) == 0) postCall();
  }

  void token() {
    switch (pick(5)) {
      case 0:
        out_.push_back(TokLiteral);
        tokenForm(*this, TokLiteral);
        break;
      case 1: {
        uint8_t code = static_cast<uint8_t>(pick(120));
        out_.push_back(TokFunction);
        out_.push_back(code);
        functionForm(*this, code);
        break;
      }
      case 2:
        if (strict_) return token();
        out_.push_back(static_cast<uint8_t>(random_()));  // often ignored
        break;
      default: {
        uint8_t code = static_cast<uint8_t>(random_() % 80);
        while (tokenInfo(code).name == nullptr || code == TokEnd || code == TokFunction) ++code;
        out_.push_back(code);
        tokenForm(*this, code);
      }
    }
  }

  std::mt19937 random_;
  bool strict_;
  Bytes out_;
  int depth_ = 0;
  int statementDepth_ = 0;
};

TEST(ToolsRoundTrip, RandomPayloadsBuiltFromTheForms) {
  RandomForms forms(7);
  for (int i = 0; i < 2000; ++i) {
    expectRoundTrip(forms.payload(), "form-built " + std::to_string(i));
    if (HasFailure()) return;
  }
}

TEST(ToolsRoundTrip, EveryKnownFormDecodesWithoutRawBytes) {
  RandomForms forms(5, true);
  for (int i = 0; i < 1000; ++i) {
    Bytes payload = forms.payload();
    std::string text = expectRoundTrip(payload, "strict " + std::to_string(i));
    ASSERT_EQ(text.find(".byte "), std::string::npos) << "strict " << i << "\n" << text;
    if (HasFailure()) return;
  }
}

TEST(ToolsRoundTrip, MutatedPayloads) {
  std::mt19937 random(99);
  RandomForms forms(11);
  std::vector<Bytes> seeds;
  for (const Crafted& crafted : craftedPayloads()) seeds.push_back(crafted.payload);
  for (int i = 0; i < 50; ++i) seeds.push_back(forms.payload());
  for (int i = 0; i < 3000; ++i) {
    Bytes payload = seeds[random() % seeds.size()];
    if (payload.empty()) continue;
    switch (random() % 3) {
      case 0: payload[random() % payload.size()] = static_cast<uint8_t>(random()); break;
      case 1: payload.resize(random() % payload.size()); break;
      default:
        payload.insert(payload.begin() + static_cast<std::ptrdiff_t>(random() % payload.size()),
                       static_cast<uint8_t>(random()));
    }
    expectRoundTrip(payload, "mutation " + std::to_string(i));
    if (HasFailure()) return;
  }
}

}  // namespace
}  // namespace carrier::tools
