// The shared decoders of the evaluator: the literal reader, the one-operand
// decoder, and where the cursor stands when an evaluation raises.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "core/opcodes.h"
#include "core/stores.h"
#include "core/tokens.h"
#include "expr/evaluator.h"
#include "expr/literals.h"
#include "expr/variables.h"
#include "image/program.h"
#include "payload_builder.h"
#include "platform/process_setup.h"
#include "support/errors.h"

namespace carrier::test {
namespace {

// Payload bytes followed by the zero padding a CodeStream keeps behind them.
struct Padded {
  explicit Padded(std::vector<uint8_t> payload) : size(payload.size()), bytes(std::move(payload)) {
    bytes.resize(size + 16, 0);
  }
  const uint8_t* begin() const { return bytes.data(); }
  const uint8_t* end() const { return bytes.data() + size; }
  size_t size;
  std::vector<uint8_t> bytes;
};

TEST(LiteralReader, EveryFormReadsItsValueAndWidth) {
  struct Case {
    std::vector<uint8_t> bytes;  // form byte, then the inline value
    LiteralShape shape;
    double number;
    std::string text;
    size_t length;  // bytes read, the form byte included
  };
  const Case cases[] = {
      {{LitByte, 200}, LiteralShape::Number, 200, "", 2},
      {{LitShort, 0xFE, 0xFF}, LiteralShape::Number, -2, "", 3},
      {{LitLong, 0x90, 0xEE, 0xFE, 0xFF}, LiteralShape::Number, -70000, "", 5},
      {{LitWord, 0xFE, 0xFF}, LiteralShape::Number, 65534, "", 3},
      {{LitLong2, 0xFF, 0xFF, 0xFF, 0xFF}, LiteralShape::Number, -1, "", 5},
      {{LitSingle, 0x00, 0x00, 0x00, 0x3F}, LiteralShape::Number, 0.5, "", 5},
      {{LitDouble, 0, 0, 0, 0, 0, 0, 0x04, 0x40}, LiteralShape::Number, 2.5, "", 9},
      {{LitString, 2, 0, 'a', 'b', 'c'}, LiteralShape::Text, 0, "ab", 5},
      // Cut short by the end of the payload: the zeros of the padding, the
      // bytes there are, and never a byte beyond the end.
      {{LitLong, 0x01}, LiteralShape::Number, 1, "", 2},
      {{LitString, 9, 0, 'x', 'y'}, LiteralShape::Text, 0, "xy", 5},
      {{LitString, 9}, LiteralShape::Text, 0, "", 2},
      // Forms without a row read their form byte only.
      {{8, 1, 2, 3}, LiteralShape::None, 0, "", 1},
      {{255}, LiteralShape::None, 0, "", 1},
  };
  for (const Case& c : cases) {
    Padded payload(c.bytes);
    Literal literal;
    const uint8_t* after = readLiteral(payload.begin(), payload.end(), literal);
    SCOPED_TRACE("form " + std::to_string(c.bytes[0]) + ", " + std::to_string(c.bytes.size()) +
                 " bytes");
    EXPECT_EQ(after - payload.begin(), static_cast<ptrdiff_t>(c.length));
    EXPECT_EQ(literal.shape, c.shape);
    if (c.shape == LiteralShape::Number) {
      EXPECT_EQ(literal.number, c.number);
    }
    if (c.shape == LiteralShape::Text) {
      EXPECT_EQ(std::string(reinterpret_cast<const char*>(literal.text), literal.length), c.text);
    }
  }
}

// Decodes the main stream of a payload holding `tokens` with the one-operand
// decoder; long global 0 holds 41. `cut` bytes of the payload are left off.
int decodeOperand(const Code& tokens, double& value, int cut = 0) {
  auto bytes = Payload().main(Code().append(tokens).byte(0)).build();
  StringSink out;
  Runtime rt({&out, &out, nullptr});
  loadPayload(rt, bytes);
  rt.stores.globals.numeric[TypeLong].growTo(4);
  storeNumber(rt.stores.globals.numeric[TypeLong], TypeLong, 0, 41);
  const uint8_t* at = rt.code.data() + rt.code.position();
  const uint8_t* end = at + tokens.size() + 1 - cut;
  return simpleOperandLength(rt, at, end, value);
}

TEST(OneOperandDecoder, TakesOnlyASingleNumericOperandBeforeTheEndToken) {
  struct Case {
    const char* name;
    Code tokens;
    int length;  // 0: not a single operand
    double value;
  };
  const Case cases[] = {
      {"global", Code().tok(TokVariable).byte(TypeLong).word(0).end(), 5, 41},
      {"byte literal", Code().tok(TokLiteral).byte(LitByte).byte(7).end().byte(0), 4, 7},
      {"double literal", Code().num(2.5).end(), 11, 2.5},
      {"long literal", Code().lng(-3).end(), 7, -3},
      // Other forms go to the full evaluation.
      {"two operands", Code().num(1).num(2).tok(TokAdd).end(), 0, 0},
      {"text literal", Code().str("5").end(), 0, 0},
      {"string global", Code().tok(TokVariable).byte(TypeString).word(0).end(), 0, 0},
      {"form without a row", Code().tok(TokLiteral).byte(9).end().byte(0).byte(0), 0, 0},
      {"no end token", Code().num(2.5).num(1), 0, 0},
      // A local at call depth 0 has no frame: the full evaluation raises.
      {"local at depth 0", Code().tok(TokLocal).byte(TypeLong).word(0).end(), 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    double value = -1;
    EXPECT_EQ(decodeOperand(c.tokens, value), c.length);
    if (c.length != 0) {
      EXPECT_EQ(value, c.value);
    }
  }
  // The end token must lie inside the payload.
  double value = 0;
  EXPECT_EQ(decodeOperand(Code().num(2.5).end(), value, 2), 0);
}

// Where the cursor stands after an evaluation raised: just past the token
// that raised when the evaluator raised it itself, where the handler left it
// when a handler raised.
TEST(EvaluatorCursor, StandsAtTheRaiseWhenAnEvaluationFails) {
  struct Case {
    const char* name;
    Code tokens;  // the expression up to and with the token that raises
  };
  const Case cases[] = {
      {"fast multiply", Code().num(1e308).num(10).tok(TokMultiply)},
      {"fast add", Code().num(1e308).num(1e308).tok(TokAdd)},
      {"fast subtract", Code().num(-1e308).num(1e308).tok(TokSubtract)},
      {"divide", Code().num(1).num(0).tok(TokDivide)},
      {"compare", Code().num(std::nan("")).num(1).tok(TokEqual)},
      {"modulo", Code().lng(7).lng(0).tok(TokModulo)},
      // A handler raises: the missing string global is read by tokVariable,
      // which has consumed its 3 operand bytes when it raises.
      {"handler", Code().lng(1).tok(TokVariable).byte(TypeString).word(5)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Code tokens = c.tokens;
    // Bytes after the raise that the evaluation must not reach.
    Code program = Code().append(tokens).num(1).tok(TokAdd).end().byte(0);
    auto bytes = Payload().main(program).build();
    StringSink out;
    Runtime rt({&out, &out, nullptr});
    rt.stack.arm(threadStackEnd());
    loadPayload(rt, bytes);
    CodePosition start = rt.code.position();
    double number = 0;
    std::string text;
    std::string error;
    try {
      EvaluateExpression(rt, number, text);
    } catch (const EngineError& raised) {
      error = raised.report();
    }
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(rt.code.position() - start, static_cast<CodePosition>(tokens.size()));
  }
}

}  // namespace
}  // namespace carrier::test
