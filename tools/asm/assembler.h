// carrier-as: the assembler's text form of the byte code to a code payload.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "asm/lexer.h"

namespace carrier::tools {

// The byte carrier-as ends a payload with unless the text says .exact. The
// engine reads a payload's last byte but never executes it, so without the
// pad a statement that is the last byte (an OpReturn, an OpEndBlock) would
// never run. OpEndBlock is chosen because it would end the run if it ever did.
inline constexpr uint8_t kPadByte = 34;

// One statement of the source: where its bytes begin and the line it came
// from.
struct SourceLine {
  int64_t position = 0;
  int line = 0;
};

// A label and the payload position it names.
struct SourceLabel {
  std::string name;
  int64_t position = 0;
  bool routine = false;  // named by an absolute reference (a call target or handler)
};

// The payload and what the assembler learnt on the way.
struct Assembly {
  std::vector<uint8_t> payload;       // without the trailer
  std::vector<std::string> warnings;  // "file:line: warning: ..."
  std::vector<SourceLine> lines;      // every statement, in payload order
  std::vector<SourceLabel> labels;    // in payload order
};

// Assembles the text of fileName into a code payload (without the trailer).
// Files named by .file are read relative to baseDirectory. Errors raise
// AsmError with "file:line: message".
Assembly assembleProgram(const std::string& text, const std::string& fileName,
                         const std::string& baseDirectory = ".");

// The payload alone.
std::vector<uint8_t> assemble(const std::string& text, const std::string& fileName,
                              const std::string& baseDirectory = ".");

}  // namespace carrier::tools
