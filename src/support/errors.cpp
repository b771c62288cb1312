/*
 * Turns an error class, or a row of the text table plus arguments, into an EngineError and throws
 * it. formatFixedText builds the message, fixedError pairs it with the row's class, and the
 * functions in errors are thin raise sites whose arguments are checked against the placeholders at
 * compile time. Nothing is caught here, so control leaves through the throw.
 */
#include "support/errors.h"

#include <cinttypes>
#include <cstdio>

#include "support/assert.h"

namespace carrier {

const char* errorClassName(ErrorClass cls) {
  static constexpr const char* names[] = {
#define CARRIER_ERROR_NAME(name) #name,
      CARRIER_ERROR_CLASSES(CARRIER_ERROR_NAME)
#undef CARRIER_ERROR_NAME
  };
  // The index fits because names and enumerators expand from one list in one order; a value
  // outside the enum would read past the array.
  return names[static_cast<size_t>(cls)];
}

std::string EngineError::report() const {
  return std::string("Exception ") + className() + ": " + message_;
}

void raiseError(ErrorClass cls, std::string message) {
  throw EngineError(cls, std::move(message));
}

namespace error_text_detail {

std::string formatFixedText(const char* format, std::initializer_list<Argument> arguments) {
  std::string out;
  const Argument* next = arguments.begin();
  for (const char* at = format; *at != '\0'; ++at) {
    if (*at != '%') {
      out += *at;
      continue;
    }
    ++at;
    if (*at == '%') {
      out += '%';
      continue;
    }
    // A leading 0 is noted as the pad, then read again as a digit that leaves the width unchanged:
    // %08X gives width 8, so 0x1F becomes 0000001F.
    bool zeroPad = *at == '0';
    int width = 0;
    for (; *at >= '0' && *at <= '9'; ++at) width = width * 10 + (*at - '0');
    ASSERT(next != arguments.end(), "an error text has more placeholders than arguments");
    const Argument& argument = *next++;
    ASSERT(argument.isText == (*at == 's'), "an error text argument of the wrong kind");
    std::string field;
    if (*at == 's') {
      field.assign(argument.text);
    } else if (*at == 'X') {
      char digits[24];
      std::snprintf(digits, sizeof digits, "%" PRIX64, argument.bits);
      field = digits;
    } else if (argument.isSigned) {
      // bits holds the sign-extended value, so the cast back restores a negative: -5 is stored as
      // 2^64 - 5.
      field = std::to_string(static_cast<int64_t>(argument.bits));
    } else {
      field = std::to_string(argument.bits);
    }
    // The width is a minimum: a longer field is never cut, and the test keeps the unsigned
    // subtraction from wrapping.
    if (field.size() < static_cast<size_t>(width))
      out.append(static_cast<size_t>(width) - field.size(), zeroPad ? '0' : ' ');
    out += field;
  }
  ASSERT(next == arguments.end(), "an error text has fewer placeholders than arguments");
  return out;
}

EngineError fixedError(ErrorText text, std::initializer_list<Argument> arguments) {
  const TextRow& fixed = row(text);
  return EngineError(fixed.cls.cls, formatFixedText(fixed.format, arguments));
}

}  // namespace error_text_detail

namespace errors {

void ioError(int code) {
  raiseError(ErrorText::IoError, code);
}
void listIndex(int64_t index) {
  // This row has no class of its own, so the site must name one to compile.
  raiseError(ErrorClass::EStringListError, ErrorText::ListIndex, index);
}
void readError() {
  raiseError(ErrorText::ReadError);
}
void invalidOp() {
  raiseError(ErrorText::InvalidOp);
}
void zeroDivide() {
  raiseError(ErrorText::ZeroDivide);
}
void overflow() {
  raiseError(ErrorText::Overflow);
}
void divByZero() {
  raiseError(ErrorText::DivByZero);
}
void intOverflow() {
  raiseError(ErrorText::IntOverflow);
}
void invalidArgument() {
  raiseError(ErrorText::InvalidArgument);
}
void notAFloat(const std::string& text) {
  raiseError(ErrorText::NotAFloat, text);
}
void accessViolation(uint64_t address, bool write) {
  raiseError(ErrorText::AccessViolation, write ? "Write" : "Read", address & 0xFFFFFFFFu);
}
void privileged() {
  raiseError(ErrorText::Privileged);
}
void stackOverflow() {
  raiseError(ErrorText::StackOverflow);
}
void outOfMemory() {
  raiseError(ErrorText::OutOfMemory);
}

}  // namespace errors
}  // namespace carrier
