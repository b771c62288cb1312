// Numbers to text and text to numbers, with the engine's own rules (never
// printf's %g or the C locale). The decimal separator is passed in: it is the
// engine's setting, "." from start-up.
//
// Digits come from the exact binary value, correctly rounded; a value exactly
// halfway between two candidates rounds away from zero (0.125 to two decimals
// is 0.13, 2.5 to no decimals is 3).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace carrier {

// The general format with precision P (2..18, clamped): fixed-point when the
// decimal exponent E (value = 0.d1d2... x 10^E) lies in -3..P, else
// scientific ("1E20", "1E-5"); trailing zeros removed; 0 and -0 give "0".
// Values that are not finite give INF, -INF and NAN.
std::string generalFormat(double value, int precision, char separator);
// The general form: the general format with precision 15.
inline std::string generalForm(double value, char separator) {
  return generalFormat(value, 15, separator);
}
// The decimal form of a 32-bit integer.
std::string decimalForm(int32_t value);

// The user's locale's thousands separator and currency layout. Texts are in
// the single-byte code page the programs were written for (Windows-1252):
// a UTF-8 locale's symbol is converted ("€" becomes byte 0x80, a character
// without a code in it becomes "?").
struct LocaleFormats {
  char thousandSeparator = ',';    // 0: no grouping
  std::string currencySymbol;      // empty for the C/POSIX locale
  int currencyFormat = 0;          // 0 "$1", 1 "1$", 2 "$ 1", 3 "1 $"
  int negativeCurrencyFormat = 1;  // the 16 negative layouts, 0 "($1)" .. 15 "(1 $)"
};
// Read once from the process environment's locale, without setlocale.
const LocaleFormats& userLocaleFormats();
// The formats of a named locale ("" for the environment's); the defaults
// above when the locale is not available.
LocaleFormats readLocaleFormats(const char* localeName);
// The layouts for the locale conventions: cs_precedes (1 symbol first),
// sep_by_space (0, 1, 2) and sign_posn (0 parentheses, 1 sign first, 2 sign
// last, 3 sign before the symbol, 4 sign after the symbol). Values out of
// range (a locale that leaves them unspecified) count as 1, 0 and 1.
int positiveCurrencyLayout(int csPrecedes, int sepBySpace);
int negativeCurrencyLayout(int csPrecedes, int sepBySpace, int signPosition);

// The number text formats of the formatting functions: 0 general,
// 1 scientific, 2 fixed, 3 number, 4 currency; other values are general.
// P is clamped to 2..18; D to 0..18 for fixed, number and currency (the
// count of decimals) and to 0..3 for scientific (the minimum exponent
// digits, 4 or more counting as 0). Fixed, number and currency values whose
// exponent E exceeds P are written in the general format. A value that
// rounds to zero is written without a minus sign.
std::string numberText(double value, int format, int precision, int digits, char separator);
std::string numberText(double value, int format, int precision, int digits, char separator,
                       const LocaleFormats& locale);

// Fixed-point text with exactly `decimals` digits (0..64), right-aligned in
// at least `width` characters (0..4096): the run time's write of a real
// with width and decimals. All digits of the exact value are written
// (1E20 gives 100000000000000000000.0). Not finite: "Nan", "+Inf", "-Inf".
std::string fixedWidthText(double value, int width, int decimals, char separator);

// The forgiving scan: spaces skipped, stops at the first character that
// cannot continue a number; nothing accepted gives 0. At most
// kLenientCapacity characters are accepted: the scan ends there as if the
// text ended. Raises EConvertError (naming the accepted characters) when
// they are not a number (a lone sign, say).
inline constexpr size_t kLenientCapacity = 32767;
double LenientValue(std::string_view text, char separator);
// The strict conversion (StrToFloat): the whole text must be a number
// ([sign] digits [separator digits] [e|E [sign] digits], at least one
// mantissa digit), surrounding spaces allowed; else EConvertError. A value
// beyond the double range is an error; one below the smallest subnormal
// gives 0.
double strictValue(std::string_view text, char separator);

}  // namespace carrier
