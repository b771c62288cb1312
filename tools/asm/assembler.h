// carrier-as: the assembler's text form of the byte code to a code payload.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "asm/lexer.h"

namespace carrier::tools {

// Assembles the text of fileName into a code payload (without the trailer).
// Files named by .file are read relative to baseDirectory. Errors raise
// AsmError with "file:line: message".
std::vector<uint8_t> assemble(const std::string& text, const std::string& fileName,
                              const std::string& baseDirectory = ".");

}  // namespace carrier::tools
