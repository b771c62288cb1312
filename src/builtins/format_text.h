// The formatting of a format string with a list of values, with the rules
// of the platform's Format: "%" [index ":"] ["-"] [width] ["." precision]
// type, where index, width and precision may be "*" (taken from the next
// value), and the types d u x p (integers), s (text), e f g n m (numbers).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace carrier {

enum class FormatKind : uint8_t { Float, Integer, Text };

struct FormatValue {
  FormatKind kind = FormatKind::Float;
  double number = 0;    // Float
  int32_t integer = 0;  // Integer
  std::string text;     // Text
};

// The value kind of each specifier, in order, as the formatting function
// assigns them: a "%" starts a specifier and the first of the letters
// g f e n m (a number), d x (an integer) or s (a text), in either case,
// ends it; everything in between is passed over.
std::vector<FormatKind> specifierKinds(std::string_view format);

// The format applied to the values. A specifier without a value, a value
// of the wrong kind, an unknown type letter or a width or precision above
// kMaxFormatField raise EConvertError "Format '%s' invalid or incompatible
// with argument", quoting the format string up to a zero byte.
inline constexpr int64_t kMaxFormatField = int64_t{1} << 20;
std::string formatValues(std::string_view format, const std::vector<FormatValue>& values,
                         char separator);

}  // namespace carrier
