// The operand forms of the byte code, for the assembler and the
// disassembler: the layout letters of the vocabulary tables (exec/opcodes.h,
// expr/tokens.h, builtins/functions.h), and a routine of its own for each
// code whose row says '*'. A code with a routine here uses it even when its
// row has letters (the routine then knows a rule the letters cannot say).
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "asm/form_io.h"
#include "core/tokens.h"

namespace carrier::tools {

// The operands after an opcode byte, a subcode byte (of opcode 0), a token
// byte, and the code byte of TokFunction.
void opcodeForm(FormIo& io, uint8_t opcode);
void subStatementForm(FormIo& io, uint8_t subcode);
void tokenForm(FormIo& io, uint8_t token);
void functionForm(FormIo& io, uint8_t code);

// Runs layout letters (b w d p i E m L S); stops at '*'.
void letterForm(FormIo& io, const char* letters);

// True after statements that end with the post-call check (byte 33).
bool hasPostCallCheck(uint8_t opcode, uint8_t subcode);
// A statement that ends the executor run it belongs to.
bool endsRun(uint8_t opcode, uint8_t subcode);

// Names of the vocabulary, from the same tables.
enum class NameKind { Opcode, SubStatement, Token, Function };
struct NamedCode {
  NameKind kind;
  uint8_t code;
};
std::optional<NamedCode> lookupName(std::string_view name);

// The inline value forms of TokLiteral.
enum LiteralForm : uint8_t {
#define CARRIER_LITERAL_ENUM(form, name, bytes, type) name = form,
  CARRIER_LITERAL_FORMS(CARRIER_LITERAL_ENUM)
#undef CARRIER_LITERAL_ENUM
};

// The literal forms of TokLiteral by their text prefix ("byte", "double", ...).
std::optional<uint8_t> literalFormByName(std::string_view name);
const char* literalFormName(uint8_t form);

}  // namespace carrier::tools
