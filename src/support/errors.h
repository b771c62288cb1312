// The one error family of the engine. Every error a program can cause is an
// EngineError carrying the platform's class name and its exact message text;
// it propagates out of the executor until the top level or an event boundary.
#pragma once

#include <array>
#include <cstdint>
#include <exception>
#include <initializer_list>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "support/error_texts.h"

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

// Raises a message that is not one of the fixed texts below.
[[noreturn]] void raiseError(ErrorClass cls, std::string message);

// The fixed error texts of support/error_texts.h, by name.
enum class ErrorText : uint8_t {
#define CARRIER_ERROR_TEXT_ENUM(name, cls, format) name,
  CARRIER_ERROR_TEXTS(CARRIER_ERROR_TEXT_ENUM)
#undef CARRIER_ERROR_TEXT_ENUM
};

namespace error_text_detail {

// The class column of a text row: a fixed class, or none (AnyClass).
struct TextClass {
  ErrorClass cls;
  bool fixed;
};

namespace column {
#define CARRIER_ERROR_TEXT_COLUMN(name) inline constexpr TextClass name{ErrorClass::name, true};
CARRIER_ERROR_CLASSES(CARRIER_ERROR_TEXT_COLUMN)
#undef CARRIER_ERROR_TEXT_COLUMN
inline constexpr TextClass AnyClass{ErrorClass::EInOutError, false};
}  // namespace column

// One row of the text table.
struct TextRow {
  TextClass cls;
  const char* format;
};

inline constexpr TextRow kRows[] = {
#define CARRIER_ERROR_TEXT_ROW(name, cls, format) {column::cls, format},
    CARRIER_ERROR_TEXTS(CARRIER_ERROR_TEXT_ROW)
#undef CARRIER_ERROR_TEXT_ROW
};

constexpr const TextRow& row(ErrorText text) {
  return kRows[static_cast<size_t>(text)];
}

// What a raise-site argument may fill: 'd' an integer (also for %X), 's' a text.
template <typename T>
constexpr char argumentKind() {
  using Plain = std::remove_cvref_t<T>;
  if constexpr (std::is_integral_v<Plain> && !std::is_same_v<Plain, bool>) return 'd';
  if constexpr (std::is_convertible_v<const T&, std::string_view>) return 's';
  return '?';
}

// True when the format's placeholders take exactly these argument kinds in order.
template <size_t N>
constexpr bool argumentsFit(const char* format, const std::array<char, N>& kinds) {
  size_t next = 0;
  for (const char* at = format; *at != '\0'; ++at) {
    if (*at != '%') continue;
    ++at;
    if (*at == '%') continue;
    while (*at >= '0' && *at <= '9') ++at;
    char wanted = *at == 's' ? 's' : (*at == 'd' || *at == 'X') ? 'd' : '!';
    if (next == N || kinds[next++] != wanted) return false;
  }
  return next == N;
}

// True when every placeholder of the table is one formatFixedText fills.
constexpr bool formatsWellFormed() {
  for (const TextRow& text : kRows) {
    for (const char* at = text.format; *at != '\0'; ++at) {
      if (*at != '%') continue;
      ++at;
      if (*at == '%') continue;
      while (*at >= '0' && *at <= '9') ++at;
      if (*at != 'd' && *at != 's' && *at != 'X') return false;
    }
  }
  return true;
}
static_assert(formatsWellFormed(), "an error text has a placeholder no argument can fill");

// Not constexpr: reaching a call stops the compile at the raise site.
void theTextNamesItsOwnClass();
void theTextNeedsTheRaiseSiteToNameAClass();
void theArgumentsDoNotFitTheTextsPlaceholders();

// A text checked at compile time against the raise site: its placeholders
// take Args, and the site names a class exactly when the row has none.
template <bool siteNamesClass, typename... Args>
struct CheckedText {
  consteval CheckedText(ErrorText checked) : text(checked) {
    if (siteNamesClass && row(checked).cls.fixed) theTextNamesItsOwnClass();
    if (!siteNamesClass && !row(checked).cls.fixed) theTextNeedsTheRaiseSiteToNameAClass();
    if (!argumentsFit(row(checked).format,
                      std::array<char, sizeof...(Args)>{argumentKind<Args>()...}))
      theArgumentsDoNotFitTheTextsPlaceholders();
  }
  ErrorText text;
};

// One argument of a text, as formatFixedText reads it.
struct Argument {
  template <typename T>
  requires(std::is_integral_v<T> && !std::is_same_v<T, bool>) Argument(T value)
      : isText(false), isSigned(std::is_signed_v<T>), bits(static_cast<uint64_t>(value)) {}
  Argument(std::string_view value) : isText(true), text(value) {}
  Argument(const std::string& value) : isText(true), text(value) {}
  Argument(const char* value) : isText(true), text(value) {}

  bool isText;
  bool isSigned = false;
  uint64_t bits = 0;
  std::string_view text;
};

// The format with each placeholder replaced by the next argument; an
// argument's own text is copied as it is, never read as a format.
std::string formatFixedText(const char* format, std::initializer_list<Argument> arguments);

// The error of a row whose class is fixed.
EngineError fixedError(ErrorText text, std::initializer_list<Argument> arguments);

}  // namespace error_text_detail

// A fixed text with its row's class, formatted with the arguments.
template <typename... Args>
EngineError makeError(error_text_detail::CheckedText<false, std::type_identity_t<Args>...> text,
                      const Args&... args) {
  return error_text_detail::fixedError(text.text, {args...});
}

// Raises a fixed text with its row's class.
template <typename... Args>
[[noreturn]] void raiseError(
    error_text_detail::CheckedText<false, std::type_identity_t<Args>...> text,
    const Args&... args) {
  throw error_text_detail::fixedError(text.text, {args...});
}

// Raises a fixed text that several classes share, as the class cls.
template <typename... Args>
[[noreturn]] void raiseError(
    ErrorClass cls, error_text_detail::CheckedText<true, std::type_identity_t<Args>...> text,
    const Args&... args) {
  throw EngineError(
      cls, error_text_detail::formatFixedText(error_text_detail::row(text.text).format, {args...}));
}

// The platform's standard errors, raised from many places.
namespace errors {
[[noreturn]] void ioError(int code);
[[noreturn]] void listIndex(int64_t index);  // as EStringListError
[[noreturn]] void readError();
[[noreturn]] void invalidOp();
[[noreturn]] void zeroDivide();
[[noreturn]] void overflow();
[[noreturn]] void divByZero();
[[noreturn]] void intOverflow();
[[noreturn]] void invalidArgument();
[[noreturn]] void notAFloat(const std::string& text);
// An access at address (its low 32 bits shown), a write or a read.
[[noreturn]] void accessViolation(uint64_t address, bool write);
[[noreturn]] void privileged();
[[noreturn]] void stackOverflow();
[[noreturn]] void outOfMemory();
}  // namespace errors

}  // namespace carrier
