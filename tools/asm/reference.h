// docs/reference.md, written from the vocabulary rows the engine and the
// tools share: every opcode, sub-statement, token, function, object kind
// and member with its operands in assembler syntax and its effect, and the
// value types, open modes and print forms. A row added to a table appears
// here without an edit; ci.sh's test compares the committed file with it.
#pragma once

#include <string>

namespace carrier::tools {

// The whole reference as Markdown.
std::string referenceText();

// The operand layout letters of a row in assembler syntax, e.g. "Eb" ->
// "(expr) byte".
std::string operandSyntax(const char* letters);

}  // namespace carrier::tools
