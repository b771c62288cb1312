// The translated executor: runs the blocks of typed instructions that the
// translator makes from the byte code, with the byte interpreter as the
// fall-back for every statement a block does not handle itself.
#pragma once

#include "core/runtime.h"

namespace carrier {

// Runs statements from the cursor, as RunStatements does, through blocks.
void runTranslated(Runtime& rt);

}  // namespace carrier
