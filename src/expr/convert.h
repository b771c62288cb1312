// Numbers to text and text to numbers, with the engine's own rules (never
// printf's %g or the C locale). The decimal separator is passed in: it is the
// engine's setting, "." from start-up.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace carrier {

// The general format with precision P (2..18): fixed-point when the decimal
// exponent allows it, else scientific ("1E20", "1E-5"); INF and NAN for
// values that are not finite.
std::string generalFormat(double value, int precision, char separator);
// The general form: the general format with precision 15.
inline std::string generalForm(double value, char separator) {
  return generalFormat(value, 15, separator);
}
// The decimal form of a 32-bit integer.
std::string decimalForm(int32_t value);

// The number text formats of the formatting functions: 0 general,
// 1 scientific, 2 fixed, 3 number, 4 currency; other values are general.
std::string numberText(double value, int format, int precision, int digits, char separator);

// Fixed-point text with exactly `decimals` digits, right-aligned in at least
// `width` characters: the run time's write of a real with width and decimals.
std::string fixedWidthText(double value, int width, int decimals, char separator);

// The forgiving scan: spaces skipped, stops at the first character that
// cannot continue a number; nothing accepted gives 0. Raises EConvertError
// when the accepted characters are not a number (a lone sign, say).
double LenientValue(std::string_view text, char separator);
// The strict conversion (StrToFloat): the whole text must be a number,
// surrounding spaces allowed; else EConvertError.
double strictValue(std::string_view text, char separator);

// The user's locale's separators and currency layout, read once.
struct LocaleFormats {
  char thousandSeparator = ',';
  std::string currencySymbol;
  int currencyFormat = 0;     // 0 "$1", 1 "1$", 2 "$ 1", 3 "1 $"
  int negativeCurrencyFormat = 0;  // the platform's 16 negative layouts
};
const LocaleFormats& userLocaleFormats();

}  // namespace carrier
