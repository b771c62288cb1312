#include <cmath>

#include "console/crt.h"
#include "core/numeric.h"
#include "expr/convert.h"
#include "expr/evaluator.h"
#include "platform/printer.h"
#include "platform/terminal/console_host.h"
#include "statements/output.h"

namespace carrier {
namespace {

constexpr uint8_t kStayOnLine = 11;
constexpr const char* kLineEnd = "\r\n";

bool isWhole(double value) {
  return std::isfinite(value) && std::trunc(value) == value;
}
bool fitsInt(double value) {
  return value >= -2147483648.0 && value <= 2147483647.0;
}

// The value of the statement's expression as print text.
std::string evaluatePrinted(Runtime& rt) {
  if (evaluateScratch(rt) == kStringResult) return rt.scratch.text;
  return printedNumber(rt.scratch.number, rt.decimalSeparator);
}

}  // namespace

std::string printedNumber(double value, char separator) {
  if (std::isfinite(value)) {
    if (!isWhole(value)) return fixedWidthText(value, 9, 9, separator);
    if (fitsInt(value)) return decimalForm(static_cast<int32_t>(value));
  }
  return fixedWidthText(value, 16, 1, separator);
}

std::string compactNumber(double value, char separator) {
  if (isWhole(value) && fitsInt(value)) return decimalForm(static_cast<int32_t>(value));
  return generalForm(value, separator);
}

void execPrint(Runtime& rt) {
  std::string text = evaluatePrinted(rt);
  rt.console.write(text);
  if (rt.code.readByte() != kStayOnLine) rt.console.write(kLineEnd);
}

void execPrintPage(Runtime& rt) {
  evaluateScratch(rt);
  int page = truncToInt(rt.scratch.number) & 0xFF;
  if (page >= 8) page = 0;
  if (page == 0) {
    execPrint(rt);
    return;
  }
  // Pages 1 to 7 are the console screen's pages.
  if (evaluateScratch(rt) != kStringResult)
    rt.scratch.text = compactNumber(rt.scratch.number, rt.decimalSeparator);
  ConWritePage(rt, static_cast<uint8_t>(page), rt.scratch.text);
  if (rt.code.readByte() != kStayOnLine) {
    rt.crt.pageX = 0;
    ++rt.crt.pageY;
  }
}

void execPrintPrinter(Runtime& rt) {
  if (!rt.printer.isMarkedOpen()) rt.printer.open();
  std::string text = evaluatePrinted(rt);
  rt.printer.write(text);
  if (rt.code.readByte() != kStayOnLine) rt.printer.write(kLineEnd);
  rt.printer.flush();
}

void execClosePrinter(Runtime& rt) {
  if (rt.printer.isMarkedOpen()) rt.printer.close();
}

void execPrintStdOut(Runtime& rt) {
  if (evaluateScratch(rt) != kStringResult)
    rt.scratch.text = compactNumber(rt.scratch.number, rt.decimalSeparator);
  bool endLine = rt.code.readByte() != kStayOnLine;
  // Bytes already printed through the buffered console go first, so the
  // order on the handle is the order of the statements.
  // The whole text in one write, however long; the result is ignored. The
  // console screen sees these bytes too.
  rt.console.writeDirect(rt.scratch.text);
  if (endLine) rt.console.writeDirect("\n");
}

void execSetDecimalSeparator(Runtime& rt) {
  if (evaluateScratch(rt) == kStringResult) {
    // An empty text has no first character: the separator stays as it is.
    if (!rt.scratch.text.empty()) rt.decimalSeparator = rt.scratch.text[0];
  } else {
    rt.decimalSeparator = static_cast<char>(truncToInt(rt.scratch.number) & 0xFF);
  }
}

}  // namespace carrier
