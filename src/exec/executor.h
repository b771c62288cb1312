// The statement executor: reads and runs statements from the CodeStream
// cursor until an end statement, a return or the end of the payload.
#pragma once

#include <cstdint>

#include "core/runtime.h"
#include "exec/dispatch.h"

namespace carrier {

// Runs statements from the cursor; nested runs (calls, post-call blocks,
// events) are plain recursion.
void RunStatements(Runtime& rt);

// Runs the statement whose opcode the executor has just read (the cursor
// is on the byte after it); true when the run ends with it. Both the byte
// loop and the translated blocks' fall-back run statements here.
bool runStatement(Runtime& rt, uint8_t opcode);

// After a call statement: a byte 33 opens a post-call block that runs up to
// its own end; any other byte is given back.
void postCallCheck(Runtime& rt);

// Reads (and evaluates) the operands of a statement by its layout letters,
// for statements and functions whose effect is not built.
void readOperands(Runtime& rt, const char* operands);

}  // namespace carrier
