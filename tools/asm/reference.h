// docs/reference.md, written from the vocabulary rows the engine and the
// tools share: every opcode, sub-statement, token, function, object kind
// and member with its operands in assembler syntax and its effect, and the
// value types, open modes and print forms. A row added to a table appears
// here without an edit; ci.sh's test compares the committed file with it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace carrier::tools {

// The whole reference as Markdown.
std::string referenceText();

// The operand layout letters of a row in assembler syntax, e.g. "Eb" ->
// "(expr) byte".
std::string operandSyntax(const char* letters);

// Facts the reference states that live outside the vocabulary tables (in
// the print routine and the file streams, which the tools do not link
// against); the tests hold them against the engine.
struct PrintExample {
  const char* written;  // the expression as a reader writes it
  double value;
  const char* printed;  // what SubPrint writes for it
};
struct OpenMode {
  uint32_t mode;
  const char* meaning;
};
const std::vector<PrintExample>& printExamples();
const std::vector<OpenMode>& openModes();

}  // namespace carrier::tools
