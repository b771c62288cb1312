// The expression vocabulary: every token of the postfix expression stream,
// defined once with its inline operands (letters as in exec/opcodes.h), its
// flags, its handler and its effect. Byte values not listed are ignored by
// the evaluator.
#pragma once

#include <cstdint>

#include "core/opcodes.h"

namespace carrier {

// X(code, Name, operands, flags, handler, effect)
// clang-format off
#define CARRIER_TOKENS(X)                                                                                                                               \
  X(1,  TokVariable,             "bw",   kNoFlags,              tokVariable,             "push global scalar w of ValueType b")                         \
  X(2,  TokLiteral,              "*",    kNoFlags,              tokLiteral,              "b literal form, then the inline value: push a constant")      \
  X(3,  TokElement,              "bwS",  kNoFlags,              tokElement,              "push element S of global array w of ValueType b")             \
  X(6,  TokFunction,             "*",    kNoFlags,              tokFunction,             "b function code, then the function's operands")               \
  X(8,  TokMember,               "*",    kNoFlags,              tokMember,               "b kind, w object, b member: MemberRead")                      \
  X(11, TokEnd,                  "",     kEndsRun | kNoHandler, noHandler,               "end of the expression")                                       \
  X(12, TokParameter,            "*",    kNoFlags,              tokParameter,            "b form, then the form's operands: push an argument")          \
  X(13, TokCall,                 "*",    kPostCallCheck,        tokCall,                 "b result type, b n, p target, n argument items")              \
  X(15, TokCallVarArgs,          "bbpL", kNoFlags,              tokCallVarArgs,          "call a user function with a variable argument list")          \
  X(17, TokCallExternal,         "*",    kPostCallCheck,        tokCallExternal,         "b result type, an external function call record")             \
  X(27, TokCallAddress,          "*",    kPostCallCheck,        tokCallAddress,          "b result type, b n, E target, n argument items")              \
  X(28, TokCallAddressVarArgs,   "bbEL", kNoFlags,              tokCallAddressVarArgs,   "computed-position call, variable argument list")              \
  X(29, TokElementMember,        "*",    kNoFlags,              tokElementMember,        "MemberRead on an element of an array of objects")             \
  X(37, TokRecordField,          "*",    kNoFlags,              tokRecordField,          "w record, b 1, b field code, w field, [subs]")                \
  X(38, TokRecordElementField,   "*",    kNoFlags,              tokRecordElementField,   "w record array, S, b field code, w field, [subs]")            \
  X(39, TokRecordSize,           "*",    kNoFlags,              tokRecordSize,           "b form, w number, and when form is not 37: S")                \
  X(40, TokRecordAddress,        "w",    kNoFlags,              tokRecordAddress,        "push the address of record w's bytes")                        \
  X(41, TokRecordElementAddress, "wS",   kNoFlags,              tokRecordElementAddress, "push the address of a record-array element")                  \
  X(42, TokLocal,                "bw",   kNoFlags,              tokLocal,                "push local scalar w of ValueType b of the current CallFrame") \
  X(50, TokAnd,                  "",     kNoFlags,              tokAnd,                  "a and b, bitwise on rounded 32-bit integers")                 \
  X(51, TokOr,                   "",     kNoFlags,              tokOr,                   "a or b, bitwise")                                             \
  X(52, TokXor,                  "",     kNoFlags,              tokXor,                  "a xor b, bitwise")                                            \
  X(53, TokNot,                  "",     kNoFlags,              tokNot,                  "complement of the rounded top number")                        \
  X(54, TokAdd,                  "",     kNoFlags,              tokAdd,                  "a + b, or concatenate strings")                               \
  X(55, TokSubtract,             "",     kNoFlags,              tokSubtract,             "a - b, or remove every occurrence of b from a")               \
  X(56, TokMultiply,             "",     kNoFlags,              tokMultiply,             "a * b")                                                       \
  X(57, TokDivide,               "",     kNoFlags,              tokDivide,               "a / b in floating point")                                     \
  X(58, TokPower,                "",     kNoFlags,              tokPower,                "a raised to b")                                               \
  X(59, TokModulo,               "",     kNoFlags,              tokModulo,               "rounded a mod rounded b (sign of a)")                         \
  X(60, TokEqual,                "",     kNoFlags,              tokEqual,                "a = b")                                                       \
  X(61, TokNotEqual,             "",     kNoFlags,              tokNotEqual,             "a <> b")                                                      \
  X(62, TokGreater,              "",     kNoFlags,              tokGreater,              "a > b")                                                       \
  X(63, TokLess,                 "",     kNoFlags,              tokLess,                 "a < b")                                                       \
  X(64, TokGreaterEqual,         "",     kNoFlags,              tokGreaterEqual,         "a >= b")                                                      \
  X(65, TokLessEqual,            "",     kNoFlags,              tokLessEqual,            "a <= b")                                                      \
  X(70, TokShiftLeft,            "",     kNoFlags,              tokShiftLeft,            "rounded a shifted left by rounded b mod 32")                  \
  X(71, TokShiftRight,           "",     kNoFlags,              tokShiftRight,           "rounded a shifted right logically by rounded b mod 32")       \
  X(72, TokModInverse,           "",     kNoFlags,              tokModInverse,           "modular multiplicative inverse of a modulo b")                \
  X(73, TokNegate,               "",     kNoFlags,              tokNegate,               "negate the top number")                                       \
  X(74, TokIntDivide,            "",     kNoFlags,              tokIntDivide,            "trunc(a + 0.5) div trunc(b + 0.5)")                           \
  X(75, TokCharAt,               "",     kNoFlags,              tokCharAt,               "character number (top number) of the top string")
// clang-format on

enum Token : uint8_t {
// Takes just the name and the code from a row and drops the other four arguments, so the handlers
// a row mentions need no declaration here. The enum is unscoped with a fixed one-byte type: the
// names land directly in the namespace, a repeated name or a code above 255 fails to compile, but
// two names sharing one code would be accepted.
#define CARRIER_TOKEN_ENUM(code, name, operands, flags, handler, effect) name = code,
  // Expands to TokVariable = 1, TokLiteral = 2, TokElement = 3, TokFunction = 6 and so on up to
  // TokCharAt = 75; the comma after the last entry is legal in an enum. The codes have gaps (4, 5
  // and 7, for example), so a row must carry its explicit number and cannot rely on counting up
  // from the row before. Because the underlying type is fixed, casting a byte from a gap to Token
  // is still well defined, it just equals no enumerator.
  CARRIER_TOKENS(CARRIER_TOKEN_ENUM)
#undef CARRIER_TOKEN_ENUM
};

// Inline value forms of TokLiteral: X(form, name, bytes, type), where type
// is the C type of the inline value, or void for the text (a word count,
// then that many bytes).
// clang-format off
#define CARRIER_LITERAL_FORMS(X)   \
  X(0, LitString, 0, void)         \
  X(1, LitByte, 1, uint8_t)        \
  X(2, LitShort, 2, int16_t)       \
  X(3, LitLong, 4, int32_t)        \
  X(4, LitWord, 2, uint16_t)       \
  X(5, LitLong2, 4, int32_t)       \
  X(6, LitSingle, 4, float)        \
  X(7, LitDouble, 8, double)
// clang-format on

// The token rows by code.
inline constexpr CodeTable kTokenRows = [] {
  // The braces give every entry a defined value before the rows are filled in. Codes without a
  // row, such as 4 or 7, keep that initial entry, so a lookup of one reads a default description
  // and not an indeterminate one.
  CodeTable t{};
// Reorders the arguments for CodeInfo: the effect text moves ahead of the flags and the handler is
// left out, so this table describes tokens but cannot dispatch them. Row 54 becomes t[54] =
// CodeInfo{"TokAdd", "", "a + b, or concatenate strings", kNoFlags, RowResult::Number}. Operands
// and effect are both string literals, so swapping them would still compile and quietly mix up the
// two. The result is the same constant in each row, also for tokens that can push a string, so it
// does not tell a token's result type.
#define CARRIER_TOKEN_ROW(code, name, operands, flags, handler, effect) \
  t[code] = CodeInfo{#name, operands, effect, flags, RowResult::Number};
  // No semicolon follows because each expanded row ends with its own. The assignments run in list
  // order during constant evaluation; if two rows had the same code, the later one would replace
  // the earlier without a diagnostic. Commas inside the effect texts are harmless, since a string
  // literal counts as one macro argument.
  CARRIER_TOKENS(CARRIER_TOKEN_ROW)
#undef CARRIER_TOKEN_ROW
  return t;
}();

// Accepts a raw byte and not a Token, so a value read from the stream can be looked up before it
// is known to be a listed token. Nothing is range-checked here: the parameter type limits the
// index to 0..255, and the table has to cover that whole range. An unlisted code gives its default
// entry and no error, so a caller that cares must tell the difference from the entry's contents.
// The reference points into a constant with static lifetime and may be kept.
inline const CodeInfo& tokenInfo(uint8_t code) {
  return kTokenRows[code];
}

}  // namespace carrier
