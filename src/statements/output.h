// The text output statements: print to the console, a screen page, the
// printer or raw standard output, and the decimal separator.
#pragma once

#include <string>

#include "core/runtime.h"

namespace carrier {

void execPrint(Runtime& rt);                // E value, b line end
void execPrintPage(Runtime& rt);            // E page, E value, b line end
void execPrintPrinter(Runtime& rt);         // E value, b line end
void execClosePrinter(Runtime& rt);         // none
void execPrintStdOut(Runtime& rt);          // E value, b line end
void execSetDecimalSeparator(Runtime& rt);  // E separator

// A number as the print statements write it: the integer form, else the
// fixed form (9 decimals, width 9), else the fall-back form (1 decimal,
// width 16) when either fails.
std::string printedNumber(double value, char separator);
// A number as page prints and the raw write give it: the decimal form when
// it has no fractional part, else (or when that fails) the general form.
std::string compactNumber(double value, char separator);

}  // namespace carrier
