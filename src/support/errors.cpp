#include "support/errors.h"

#include <cinttypes>
#include <cstdio>

namespace carrier {

const char* errorClassName(ErrorClass cls) {
  static constexpr const char* names[] = {
#define CARRIER_ERROR_NAME(name) #name,
      CARRIER_ERROR_CLASSES(CARRIER_ERROR_NAME)
#undef CARRIER_ERROR_NAME
  };
  return names[static_cast<size_t>(cls)];
}

std::string EngineError::report() const {
  return std::string("Exception ") + className() + ": " + message_;
}

void raiseError(ErrorClass cls, std::string message) { throw EngineError(cls, std::move(message)); }

namespace errors {

void ioError(int code) { raiseError(ErrorClass::EInOutError, "I/O error " + std::to_string(code)); }
void listIndex(int64_t index) {
  raiseError(ErrorClass::EStringListError,
             "List index out of bounds (" + std::to_string(index) + ")");
}
void readError() { raiseError(ErrorClass::EReadError, "Stream read error"); }
void invalidOp() { raiseError(ErrorClass::EInvalidOp, "Invalid floating point operation"); }
void zeroDivide() { raiseError(ErrorClass::EZeroDivide, "Floating point division by zero"); }
void overflow() { raiseError(ErrorClass::EOverflow, "Floating point overflow"); }
void divByZero() { raiseError(ErrorClass::EDivByZero, "Division by zero"); }
void intOverflow() { raiseError(ErrorClass::EIntOverflow, "Integer overflow"); }
void invalidArgument() { raiseError(ErrorClass::EInvalidArgument, "Invalid argument"); }
void notAFloat(const std::string& text) {
  raiseError(ErrorClass::EConvertError, "'" + text + "' is not a valid floating point value");
}
void accessViolation(uint64_t address, bool write) {
  char text[96];
  std::snprintf(text, sizeof text, "Access violation at address 00000000. %s of address %08" PRIX64,
                write ? "Write" : "Read", address & 0xFFFFFFFFu);
  raiseError(ErrorClass::EAccessViolation, text);
}
void privileged() { raiseError(ErrorClass::EPrivilege, "Privileged instruction"); }
void stackOverflow() { raiseError(ErrorClass::EStackOverflow, "Stack overflow"); }
void outOfMemory() { raiseError(ErrorClass::EOutOfMemory, "Out of memory"); }

}  // namespace errors
}  // namespace carrier
