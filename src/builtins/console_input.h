// The console input functions: keys, lines and raw reads of standard
// input, the console cursor, screen and page peeks, and the screen size.
#pragma once

#include "expr/evaluator.h"

namespace carrier {

void fnKeyText(Runtime& rt, Evaluation& ev);       // 7: the next key press as text, "" for none
void fnReadLine(Runtime& rt, Evaluation& ev);      // 35: one input line, and its number
void fnReadInput(Runtime& rt, Evaluation& ev);     // 87 n: one read of at most n bytes
void fnCursorColumn(Runtime& rt, Evaluation& ev);  // 43 x: the cursor's column (x ignored)
void fnCursorRow(Runtime& rt, Evaluation& ev);     // 44: the cursor's row
void fnPeekScreen(Runtime& rt, Evaluation& ev);    // 45 offset: a screen byte
void fnPeekPage(Runtime& rt, Evaluation& ev);  // 60 page, offset: a page byte (page 0: the screen)
void fnReadCell(Runtime& rt, Evaluation& ev);  // 115 row, column, selector: a screen cell
void fnScreenColumns(Runtime& rt, Evaluation& ev);  // 58: 80
void fnScreenRows(Runtime& rt, Evaluation& ev);     // 59: 25

}  // namespace carrier
