#include "builtins/console_input.h"

#include <algorithm>

#include "console/crt.h"
#include "core/numeric.h"
#include "expr/convert.h"
#include "platform/terminal/console_host.h"
#include "support/errors.h"

namespace carrier {
namespace {

constexpr size_t kReadBuffer = 32768;  // the raw read's buffer

double numberOperand(Runtime& rt) {
  evaluateScratch(rt);
  return rt.scratch.number;
}

}  // namespace

void fnKeyText(Runtime& rt, Evaluation& ev) {
  std::string text;
  if (ConKeyWaiting(rt)) {
    int16_t key = ConGetKey(rt);
    if (key < 0) {
      text.push_back('\x1b');
      text.push_back(static_cast<char>(-key));
    } else if (key > 0) {
      text.push_back(static_cast<char>(key));
    }
  }
  ev.pushString(std::move(text));
}

void fnReadLine(Runtime& rt, Evaluation& ev) {
  std::string line;
  rt.console.readLine(line);
  // The number output of the surrounding evaluation receives the line's
  // value and one more number is counted, so a numeric reader of this
  // expression gets the number; a line that is no number leaves both.
  double value = 0;
  bool numeric = true;
  try {
    value = LenientValue(line, rt.decimalSeparator);
  } catch (const EngineError&) {
    numeric = false;
  }
  ev.pushString(std::move(line));
  if (numeric) {
    *ev.numberOut = value;
    // The counted slot holds the value too (it is never written otherwise).
    if (ev.numberCount < Evaluation::kDepth) ev.numbers[ev.numberCount++] = value;
  }
}

void fnReadInput(Runtime& rt, Evaluation& ev) {
  int32_t count = roundToInt(numberOperand(rt));
  // The read never exceeds its buffer; a count of 0 or less reads nothing.
  size_t max = count <= 0 ? 0 : std::min(static_cast<size_t>(count), kReadBuffer);
  ev.pushString(max == 0 ? std::string() : rt.console.readInput(max));
}

void fnCursorColumn(Runtime& rt, Evaluation& ev) {
  evaluateScratch(rt);  // the argument does not matter
  ev.pushNumber(static_cast<int16_t>(ConCursorColumn(rt)));
}

void fnCursorRow(Runtime& rt, Evaluation& ev) {
  ev.pushNumber(static_cast<int16_t>(ConCursorRow(rt)));
}

void fnPeekScreen(Runtime& rt, Evaluation& ev) {
  auto offset = static_cast<uint16_t>(truncToInt(numberOperand(rt)));
  ev.pushNumber(ConPeekScreen(rt, offset));
}

void fnPeekPage(Runtime& rt, Evaluation& ev) {
  int32_t page = roundToInt(numberOperand(rt)) % 8;
  auto offset = static_cast<uint16_t>(roundToInt(numberOperand(rt)));
  // A negative page (a negative remainder) names no page and reads 0.
  if (page == 0)
    ev.pushNumber(ConPeekScreen(rt, offset));
  else
    ev.pushNumber(ConPeekPage(rt, static_cast<uint8_t>(page), offset));
}

void fnReadCell(Runtime& rt, Evaluation& ev) {
  auto row = static_cast<uint16_t>(truncToInt(numberOperand(rt)));
  auto column = static_cast<uint16_t>(truncToInt(numberOperand(rt)));
  int32_t selector = truncToInt(numberOperand(rt));
  ev.pushNumber(ConReadCell(rt, row, column, selector));
}

void fnScreenColumns(Runtime&, Evaluation& ev) {
  ev.pushNumber(Crt::kColumns);
}

void fnScreenRows(Runtime&, Evaluation& ev) {
  ev.pushNumber(Crt::kRows);
}

}  // namespace carrier
