// The inline values of TokLiteral, decoded from the literal form rows. The
// evaluator and the one-operand decoder both read literals here (and the
// tools expand the same rows), so a form is decoded the same way everywhere.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "core/tokens.h"

namespace carrier {

// The literal forms by name.
enum LiteralForm : uint8_t {
#define CARRIER_LITERAL_ENUM(form, name, width, type) name = form,
  CARRIER_LITERAL_FORMS(CARRIER_LITERAL_ENUM)
#undef CARRIER_LITERAL_ENUM
};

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

// The number of one row's inline value, chosen by the row's value type; the
// text row (void) carries no number. `bytes` is the first byte after the
// form; the payload's zero padding makes a fixed-width read there safe.
template <typename T>
struct LiteralNumber {
  static int read(const uint8_t* bytes, double& number) {
    T value;
    std::memcpy(&value, bytes, sizeof(T));
    number = static_cast<double>(value);
    return static_cast<int>(sizeof(T));
  }
};
template <>
struct LiteralNumber<void> {
  static int read(const uint8_t*, double&) { return 0; }
};

}  // namespace detail

// Decodes the number of a numeric literal of `form` whose inline value
// starts at `bytes` and returns its width; 0 (nothing decoded) for the text
// form and for forms without a row.
inline int readLiteralNumber(uint8_t form, const uint8_t* bytes, double& number) {
  switch (form) {
#define CARRIER_LITERAL_NUMBER(form, name, width, type) \
  case form: return detail::LiteralNumber<type>::read(bytes, number);
    CARRIER_LITERAL_FORMS(CARRIER_LITERAL_NUMBER)
#undef CARRIER_LITERAL_NUMBER
    default: return 0;
  }
}

// Reads the literal whose form byte is at `bytes` (before `end`, the end of
// the payload) and returns the first byte after it, never beyond `end`: a
// value cut short by the end reads the zeros of the padding, a text cut
// short the bytes there are. A form without a row reads only its form byte.
inline const uint8_t* readLiteral(const uint8_t* bytes, const uint8_t* end, Literal& literal) {
  const uint8_t* value = bytes + 1;
  if (int width = readLiteralNumber(bytes[0], value, literal.number)) [[likely]] {
    literal.shape = LiteralShape::Number;
    value += width;
  } else if (bytes[0] == LitString) {
    uint16_t count;
    std::memcpy(&count, value, 2);
    const uint8_t* text = value + 2 < end ? value + 2 : end;
    size_t available = static_cast<size_t>(end - text);
    literal.shape = LiteralShape::Text;
    literal.text = text;
    literal.length = count < available ? count : available;
    return text + literal.length;
  } else {
    literal.shape = LiteralShape::None;
  }
  return value < end ? value : end;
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
