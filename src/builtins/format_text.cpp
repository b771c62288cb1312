/*
 * Turns a format string and a list of values into one text, and separately predicts which kind of
 * value each specifier wants. Formatter walks the format once from left to right, copying literal
 * stretches and handing what follows a percent sign to specifier(), which parses the fields, has
 * convert() build the text and then pads it. Two cursors carry the state: at_ in the format and
 * argument_ in the values, and both "*" fields and conversions advance the second. Malformed input
 * leaves through invalid(), which raises an error, so no partial result is returned.
 * specifierKinds scans on its own with a simpler rule and does not use Formatter.
 */
#include "builtins/format_text.h"

#include <algorithm>
#include <optional>

#include "builtins/arguments.h"
#include "expr/convert.h"
#include "support/errors.h"

namespace carrier {
namespace {

// Changes A to Z only and ignores the locale; bytes above 127 pass through unchanged.
char lowerAscii(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// Number text formats of the float types.
constexpr int kGeneral = 0;
constexpr int kScientific = 1;
constexpr int kFixed = 2;
constexpr int kNumber = 3;
constexpr int kCurrency = 4;
// The precision the platform uses for the decimal-count formats.
constexpr int kFullPrecision = 18;

// Digits come out lowest first and are reversed at the end: 26 in base 16 gives "A", then "1", and
// so "1A". The do loop runs once even for 0, which yields "0" and not an empty text. The base must
// lie between 2 and 16, the size of the digit table.
std::string unsignedDigits(uint64_t value, unsigned base) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string text;
  do {
    text.push_back(kDigits[value % base]);
    value /= base;
  } while (value != 0);
  std::reverse(text.begin(), text.end());
  return text;
}

// Zeros in front of the digits (after a minus sign) up to minimum digits.
std::string padDigits(std::string digits, int64_t minimum, bool negative) {
  // The minimum counts digits without the sign, so -5 with minimum 3 becomes "-005". A precision
  // of -1, meaning none given, is below any size and adds nothing.
  if (minimum > static_cast<int64_t>(digits.size()))
    digits.insert(0, static_cast<size_t>(minimum) - digits.size(), '0');
  if (negative) digits.insert(0, 1, '-');
  return digits;
}

// The format string as an error message quotes it: up to a zero byte, as
// a zero-terminated text.
std::string quotedFormat(std::string_view format) {
  // Without a zero byte find gives npos, and substr then keeps the whole format.
  return std::string(format.substr(0, format.find('\0')));
}

// Holds a view of the format and a reference to the values, so both must outlive it. An object
// serves for one run, because run() moves the output away and leaves the cursors at the end.
class Formatter {
 public:
  Formatter(std::string_view format, const std::vector<FormatValue>& values, char separator)
      : format_(format), values_(values), separator_(separator) {}

  std::string run() {
    size_t size = format_.size();
    while (at_ < size) {
      size_t percent = format_.find('%', at_);
      if (percent == std::string_view::npos) percent = size;
      out_.append(format_.substr(at_, percent - at_));
      if (percent == size) break;
      at_ = percent + 1;
      // "%%" is a literal percent sign and takes no value.
      if (at_ < size && format_[at_] == '%') {
        out_.push_back('%');
        ++at_;
        continue;
      }
      specifier();
      // One specifier can add about a million characters of padding, so a short format could grow
      // very large; checking after each one stops that early.
      checkBuiltLength(static_cast<int64_t>(out_.size()));
    }
    return std::move(out_);
  }

 private:
  [[noreturn]] void invalid() const { raiseError(ErrorText::InvalidFormat, quotedFormat(format_)); }

  // A specifier whose value is missing is the same formatting error as a
  // bad specifier.
  [[noreturn]] void missing() const { invalid(); }

  bool peek(char c) const { return at_ < format_.size() && format_[at_] == c; }

  // Running past the list raises the error here, which also covers an explicit index that is too
  // high.
  const FormatValue& nextValue() {
    if (argument_ >= values_.size()) missing();
    return values_[argument_++];
  }

  // Digits or "*" (the next value, which must be a number); nothing when
  // the field is not there.
  std::optional<int64_t> field() {
    // A "*" takes its value before the one being formatted: "%*d" with 5 and 42 gives 42 in a
    // field of width 5.
    if (peek('*')) {
      ++at_;
      const FormatValue& value = nextValue();
      if (value.kind == FormatKind::Integer) return value.integer;
      if (value.kind == FormatKind::Float) return truncToInt(value.number);
      invalid();
    }
    std::optional<int64_t> value;
    while (at_ < format_.size() && format_[at_] >= '0' && format_[at_] <= '9') {
      value = value.value_or(0) * 10 + (format_[at_] - '0');
      // Testing after each digit keeps a long run of digits from overflowing the 64-bit value.
      if (*value > kMaxFormatField) invalid();
      ++at_;
    }
    return value;
  }

  void specifier() {
    // The first number is an index or a width, and only the character after it tells which:
    // "%2:5d" has index 2 and width 5, "%5d" just width 5.
    std::optional<int64_t> first = field();
    if (peek(':')) {
      ++at_;
      // "%:" counts as index 0.
      argument_ = static_cast<size_t>(std::max<int64_t>(first.value_or(0), 0));
      // Clearing it makes the width be read afresh after the colon. The index moves argument_ for
      // good, so "%1:s %s" takes values 1 and 2, counted from 0.
      first.reset();
    }
    bool left = false;
    if (peek('-')) {
      left = true;
      ++at_;
    }
    int64_t width = first ? *first : field().value_or(0);
    if (width < 0) {
      // A negative width from "*" aligns to the left.
      left = true;
      width = -width;
    }
    int64_t precision = -1;
    if (peek('.')) {
      ++at_;
      // A point with no digits means precision 0, unlike no point at all, which leaves -1 and lets
      // convert() choose the default.
      precision = field().value_or(0);
      if (precision < 0) precision = -1;  // a negative "*" precision counts as none
    }
    // Values from "*" skip the digit check in field(), so the limits are tested again here. The
    // last test rejects a format that ends before its type letter, such as "%5", before the next
    // line reads it.
    if (width > kMaxFormatField || precision > kMaxFormatField || at_ >= format_.size()) invalid();
    char type = lowerAscii(format_[at_++]);
    std::string text = convert(type, precision);
    if (width > static_cast<int64_t>(text.size())) {
      size_t pad = static_cast<size_t>(width) - text.size();
      if (left)
        text.append(pad, ' ');
      else
        text.insert(0, pad, ' ');
    }
    out_.append(text);
  }

  std::string convert(char type, int64_t precision) {
    switch (type) {
      case 'd': {
        int32_t value = integerValue();
        // Widened first because the lowest 32-bit integer has no positive 32-bit counterpart to
        // negate to.
        int64_t wide = value;
        return padDigits(unsignedDigits(static_cast<uint64_t>(wide < 0 ? -wide : wide), 10),
                         precision, wide < 0);
      }
      case 'u':
        return padDigits(unsignedDigits(static_cast<uint32_t>(integerValue()), 10), precision,
                         false);
      case 'x':
        // Negative values show their 32-bit pattern, so -1 gives "FFFFFFFF".
        return padDigits(unsignedDigits(static_cast<uint32_t>(integerValue()), 16), precision,
                         false);
      case 'p':
        return padDigits(unsignedDigits(static_cast<uint32_t>(integerValue()), 16), 8, false);
      case 's': {
        const FormatValue& value = nextValue();
        if (value.kind != FormatKind::Text) invalid();
        if (precision >= 0 && precision < static_cast<int64_t>(value.text.size()))
          return value.text.substr(0, static_cast<size_t>(precision));
        return value.text;
      }
      // For e and g the given precision is passed as the precision and the digits stay 3; for f, n
      // and m it is passed as the digits, 2 by default, and the precision stays 18.
      case 'e': return floatText(kScientific, precision < 0 ? 15 : precision, 3);
      case 'f': return floatText(kFixed, kFullPrecision, precision < 0 ? 2 : precision);
      case 'g': return floatText(kGeneral, precision < 0 ? 15 : precision, 3);
      case 'n': return floatText(kNumber, kFullPrecision, precision < 0 ? 2 : precision);
      case 'm': return floatText(kCurrency, kFullPrecision, precision < 0 ? 2 : precision);
      default: invalid();
    }
  }

  int32_t integerValue() {
    const FormatValue& value = nextValue();
    // Strict, unlike "*" in field(): a float is refused here and not truncated.
    if (value.kind != FormatKind::Integer) invalid();
    return value.integer;
  }

  std::string floatText(int format, int64_t precision, int64_t digits) {
    const FormatValue& value = nextValue();
    if (value.kind != FormatKind::Float) invalid();
    // Clamped before narrowing to int; "%.1e" therefore uses precision 2.
    int p = static_cast<int>(std::clamp<int64_t>(precision, 2, kFullPrecision));
    int d = static_cast<int>(std::clamp<int64_t>(digits, 0, kFullPrecision));
    return numberText(value.number, format, p, d, separator_);
  }

  std::string_view format_;
  const std::vector<FormatValue>& values_;
  char separator_;
  size_t at_ = 0;
  size_t argument_ = 0;
  std::string out_;
};

}  // namespace

std::vector<FormatKind> specifierKinds(std::string_view format) {
  std::vector<FormatKind> kinds;
  size_t at = 0;
  while ((at = format.find('%', at)) != std::string_view::npos) {
    // "%-8s=%6.2f" gives Text, then Float. A percent sign with no type letter after it ends the
    // scan.
    size_t end = format.find_first_of("gfenmdsxGFENMDSX", at + 1);
    if (end == std::string_view::npos) break;
    switch (lowerAscii(format[end])) {
      case 'd':
      case 'x': kinds.push_back(FormatKind::Integer); break;
      case 's': kinds.push_back(FormatKind::Text); break;
      default: kinds.push_back(FormatKind::Float); break;
    }
    at = end + 1;
  }
  return kinds;
}

std::string formatValues(std::string_view format, const std::vector<FormatValue>& values,
                         char separator) {
  // The temporary Formatter lives only for this expression, so the borrowed format and values stay
  // valid throughout.
  return Formatter(format, values, separator).run();
}

}  // namespace carrier
