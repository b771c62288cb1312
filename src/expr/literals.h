// The inline values of TokLiteral, decoded from the literal form rows: every
// reader of a literal (the evaluator, the one-operand decoder) goes through
// readLiteral, so a form is decoded the same way everywhere.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "expr/tokens.h"

namespace carrier {

// What a literal form carried after its form byte.
enum class LiteralShape : uint8_t {
  None,    // a form without a row: no value, nothing read
  Number,  // a fixed-width number
  Text,    // a word count, then that many bytes
};

// One decoded literal. A text refers into the payload, not a copy.
struct Literal {
  LiteralShape shape = LiteralShape::None;
  double number = 0;
  const uint8_t* text = nullptr;
  size_t length = 0;
};

namespace detail {

// The decoder of one row's inline value, chosen by the row's value type: a
// number of that type, or (void) a counted text. `bytes` is the first byte
// after the form; the payload's zero padding makes a fixed-width read there
// safe, and the result is clamped to `end` as a cut-short read is.
template <typename T>
struct LiteralValue {
  static const uint8_t* read(const uint8_t* bytes, const uint8_t* end, Literal& literal) {
    T value;
    std::memcpy(&value, bytes, sizeof(T));
    literal.shape = LiteralShape::Number;
    literal.number = static_cast<double>(value);
    const uint8_t* after = bytes + sizeof(T);
    return after < end ? after : end;
  }
};

template <>
struct LiteralValue<void> {
  static const uint8_t* read(const uint8_t* bytes, const uint8_t* end, Literal& literal) {
    uint16_t count;
    std::memcpy(&count, bytes, 2);
    const uint8_t* text = bytes + 2 < end ? bytes + 2 : end;
    // A text cut short by the end of the payload yields the bytes there are.
    size_t available = static_cast<size_t>(end - text);
    literal.shape = LiteralShape::Text;
    literal.text = text;
    literal.length = count < available ? count : available;
    return text + literal.length;
  }
};

}  // namespace detail

// Reads the literal whose form byte is at `bytes` (before `end`, the end of
// the payload) and returns the first byte after it, never beyond `end`. A
// form without a row reads only its form byte.
inline const uint8_t* readLiteral(const uint8_t* bytes, const uint8_t* end, Literal& literal) {
  const uint8_t* value = bytes + 1;
  switch (bytes[0]) {
#define CARRIER_LITERAL_READ(form, name, width, type) \
  case form: return detail::LiteralValue<type>::read(value, end, literal);
    CARRIER_LITERAL_FORMS(CARRIER_LITERAL_READ)
#undef CARRIER_LITERAL_READ
    default:
      literal.shape = LiteralShape::None;
      return value < end ? value : end;
  }
}

namespace detail {
template <typename T>
constexpr int literalRowWidth() {
  if constexpr (std::is_void_v<T>)
    return 0;
  else
    return static_cast<int>(sizeof(T));
}
}  // namespace detail

// The rows' widths agree with their value types.
#define CARRIER_LITERAL_WIDTH_CHECK(form, name, width, type) \
  static_assert(detail::literalRowWidth<type>() == (width), #name " width");
CARRIER_LITERAL_FORMS(CARRIER_LITERAL_WIDTH_CHECK)
#undef CARRIER_LITERAL_WIDTH_CHECK

}  // namespace carrier
