// PLACEHOLDER: replaced by the full conversion rules.
#include "expr/convert.h"

#include <charconv>
#include <cstdio>

namespace carrier {

std::string generalFormat(double value, int, char) {
  char b[64];
  std::snprintf(b, sizeof b, "%.15g", value);
  return b;
}
std::string decimalForm(int32_t value) { return std::to_string(value); }
std::string numberText(double value, int, int precision, int, char separator) {
  return generalFormat(value, precision, separator);
}
std::string fixedWidthText(double value, int width, int decimals, char) {
  char b[400];
  std::snprintf(b, sizeof b, "%*.*f", width, decimals, value);
  return b;
}
double LenientValue(std::string_view, char) { return 0; }
double strictValue(std::string_view, char) { return 0; }
const LocaleFormats& userLocaleFormats() {
  static LocaleFormats formats;
  return formats;
}

}  // namespace carrier
