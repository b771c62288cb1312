// The expression vocabulary: every token of the postfix expression stream,
// defined once with its inline operands (letters as in exec/opcodes.h) and
// its effect. Byte values not listed are ignored by the evaluator.
#pragma once

#include <cstdint>

#include "core/opcodes.h"

namespace carrier {

// X(code, Name, operands, effect)
#define CARRIER_TOKENS(X)                                                                  \
  X(1, TokVariable, "bw", "push global scalar w of ValueType b")                          \
  X(2, TokLiteral, "*", "b literal form, then the inline value: push a constant")         \
  X(3, TokElement, "bwS", "push element S of global array w of ValueType b")               \
  X(6, TokFunction, "*", "b function code, then the function's operands")                 \
  X(8, TokMember, "*", "b kind, w object, b member: MemberRead")                          \
  X(11, TokEnd, "", "end of the expression")                                              \
  X(12, TokParameter, "*", "b form, then the form's operands: push an argument")          \
  X(13, TokCall, "*", "b result type, b n, p target, n argument items")                   \
  X(15, TokCallVarArgs, "bbpL", "call a user function with a variable argument list")     \
  X(17, TokCallExternal, "*", "b result type, an external function call record")          \
  X(27, TokCallAddress, "*", "b result type, b n, E target, n argument items")            \
  X(28, TokCallAddressVarArgs, "bbEL", "computed-position call, variable argument list")  \
  X(29, TokElementMember, "*", "MemberRead on an element of an array of objects")         \
  X(37, TokRecordField, "*", "w record, b 1, b field code, w field, [subs]")              \
  X(38, TokRecordElementField, "*", "w record array, S, b field code, w field, [subs]")   \
  X(39, TokRecordSize, "*", "b form, w number, and when form is not 37: S")               \
  X(40, TokRecordAddress, "w", "push the address of record w's bytes")                    \
  X(41, TokRecordElementAddress, "wS", "push the address of a record-array element")      \
  X(42, TokLocal, "bw", "push local scalar w of ValueType b of the current CallFrame")    \
  X(50, TokAnd, "", "a and b, bitwise on rounded 32-bit integers")                         \
  X(51, TokOr, "", "a or b, bitwise")                                                     \
  X(52, TokXor, "", "a xor b, bitwise")                                                   \
  X(53, TokNot, "", "complement of the rounded top number")                               \
  X(54, TokAdd, "", "a + b, or concatenate strings")                                      \
  X(55, TokSubtract, "", "a - b, or remove every occurrence of b from a")                 \
  X(56, TokMultiply, "", "a * b")                                                         \
  X(57, TokDivide, "", "a / b in floating point")                                         \
  X(58, TokPower, "", "a raised to b")                                                    \
  X(59, TokModulo, "", "rounded a mod rounded b (sign of a)")                             \
  X(60, TokEqual, "", "a = b")                                                            \
  X(61, TokNotEqual, "", "a <> b")                                                        \
  X(62, TokGreater, "", "a > b")                                                          \
  X(63, TokLess, "", "a < b")                                                             \
  X(64, TokGreaterEqual, "", "a >= b")                                                    \
  X(65, TokLessEqual, "", "a <= b")                                                       \
  X(70, TokShiftLeft, "", "rounded a shifted left by rounded b mod 32")                   \
  X(71, TokShiftRight, "", "rounded a shifted right logically by rounded b mod 32")       \
  X(72, TokModInverse, "", "modular multiplicative inverse of a modulo b")                \
  X(73, TokNegate, "", "negate the top number")                                           \
  X(74, TokIntDivide, "", "trunc(a + 0.5) div trunc(b + 0.5)")                            \
  X(75, TokCharAt, "", "character number (top number) of the top string")

enum Token : uint8_t {
#define CARRIER_TOKEN_ENUM(code, name, operands, effect) name = code,
  CARRIER_TOKENS(CARRIER_TOKEN_ENUM)
#undef CARRIER_TOKEN_ENUM
};

// Inline value forms of TokLiteral: X(form, name, bytes, type), where type
// is the C type of the inline value, or void for the text (a word count,
// then that many bytes).
#define CARRIER_LITERAL_FORMS(X)   \
  X(0, LitString, 0, void)         \
  X(1, LitByte, 1, uint8_t)        \
  X(2, LitShort, 2, int16_t)       \
  X(3, LitLong, 4, int32_t)        \
  X(4, LitWord, 2, uint16_t)       \
  X(5, LitLong2, 4, int32_t)       \
  X(6, LitSingle, 4, float)        \
  X(7, LitDouble, 8, double)

const CodeInfo& tokenInfo(uint8_t code);

}  // namespace carrier
