// carrier-dis: a code payload back to the assembler's text. What it cannot
// decode (an unknown shape, bytes cut short, a form without a readable
// text yet) it shows as raw .byte lines, so the text always assembles back
// to exactly the payload it came from.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace carrier::tools {

struct DisassembleOptions {
  bool positions = false;  // a "; @N" comment with each line's payload position
};

std::string disassemble(const std::vector<uint8_t>& payload,
                        const DisassembleOptions& options = {});

}  // namespace carrier::tools
