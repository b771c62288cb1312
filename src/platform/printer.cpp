#include "platform/printer.h"

#include "support/errors.h"

namespace carrier {

void PrinterOutput::open() {
  marked_ = true;
  raiseError(ErrorText::NoDefaultPrinter);
}

void PrinterOutput::write(std::string_view) {
  if (!deviceOpen_) errors::ioError(103);
}

void PrinterOutput::flush() {
  if (!deviceOpen_) errors::ioError(103);
}

void PrinterOutput::close() {
  marked_ = false;
  deviceOpen_ = false;
}

}  // namespace carrier
