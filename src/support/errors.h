// The one error family of the engine. Every error a program can cause is an
// EngineError carrying the platform's class name and its exact message text;
// it propagates out of the executor until the top level or an event boundary.
#pragma once

#include <cstdint>
#include <exception>
#include <string>
#include <vector>

namespace carrier {

// Every platform error class the engine raises, once.
#define CARRIER_ERROR_CLASSES(X) \
  X(EInOutError)                 \
  X(EConvertError)               \
  X(EStringListError)            \
  X(EListError)                  \
  X(EReadError)                  \
  X(EWriteError)                 \
  X(EFOpenError)                 \
  X(EFCreateError)               \
  X(EZeroDivide)                 \
  X(EInvalidOp)                  \
  X(EOverflow)                   \
  X(EDivByZero)                  \
  X(EIntOverflow)                \
  X(EInvalidArgument)            \
  X(EAccessViolation)            \
  X(EPrivilege)                  \
  X(EInvalidCast)                \
  X(EPrinter)                    \
  X(EStackOverflow)              \
  X(EOutOfResources)             \
  X(EOutOfMemory)                \
  X(ESocketError)                \
  X(EOleError)                   \
  X(EOleSysError)                \
  X(EExternalError)              \
  X(EStreamError)

enum class ErrorClass : uint8_t {
#define CARRIER_ERROR_ENUM(name) name,
  CARRIER_ERROR_CLASSES(CARRIER_ERROR_ENUM)
#undef CARRIER_ERROR_ENUM
};

const char* errorClassName(ErrorClass cls);

// A program error: the platform class and the message as the platform words it.
class EngineError : public std::exception {
 public:
  EngineError(ErrorClass cls, std::string message) : cls_(cls), message_(std::move(message)) {}
  ErrorClass errorClass() const { return cls_; }
  const char* className() const { return errorClassName(cls_); }
  const std::string& message() const { return message_; }
  const char* what() const noexcept override { return message_.c_str(); }
  // "Exception CLASS: MESSAGE", the form of the top-level report.
  std::string report() const;

  // The payload positions of the statements the error escaped from, the
  // innermost first: the failing statement, then each call that led to it.
  // Kept for the report that names the place; it never changes behaviour.
  static constexpr size_t kMaxTrace = 64;
  void addTrace(int64_t position) {
    if (trace_.size() < kMaxTrace)
      trace_.push_back(position);
    else
      ++traceOmitted_;
  }
  const std::vector<int64_t>& trace() const { return trace_; }
  size_t traceOmitted() const { return traceOmitted_; }  // levels beyond kMaxTrace

 private:
  ErrorClass cls_;
  std::string message_;
  std::vector<int64_t> trace_;
  size_t traceOmitted_ = 0;
};

// Thrown to end the whole program at once with an exit status (the terminate
// statement, a budget that ran out); caught only by the top level.
struct ProgramExit {
  int status;
};

[[noreturn]] void raiseError(ErrorClass cls, std::string message);

// The platform's standard errors with their fixed texts.
namespace errors {
[[noreturn]] void ioError(int code);             // "I/O error %d"
[[noreturn]] void listIndex(int64_t index);      // "List index out of bounds (%d)"
[[noreturn]] void readError();                   // "Stream read error"
[[noreturn]] void invalidOp();                   // "Invalid floating point operation"
[[noreturn]] void zeroDivide();                  // "Floating point division by zero"
[[noreturn]] void overflow();                    // "Floating point overflow"
[[noreturn]] void divByZero();                   // "Division by zero"
[[noreturn]] void intOverflow();                 // "Integer overflow"
[[noreturn]] void invalidArgument();             // "Invalid argument"
[[noreturn]] void notAFloat(const std::string& text);  // "'%s' is not a valid floating point value"
[[noreturn]] void accessViolation(uint64_t address, bool write);
[[noreturn]] void privileged();                  // "Privileged instruction"
[[noreturn]] void stackOverflow();               // "Stack overflow"
[[noreturn]] void outOfMemory();                 // "Out of memory"
}  // namespace errors

}  // namespace carrier
