// Numbers to text and text to numbers.
//
// Digits come from std::to_chars, which rounds the exact binary value
// correctly; ties are detected exactly from the binary form and rounded away
// from zero. Text is read with std::from_chars on a checked (and, for other
// separators, normalised) copy: never strtod, whose C locale a graphical
// library may change.
#include "expr/convert.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstring>

#include "platform/locale.h"
#include "support/errors.h"

namespace carrier {
namespace {

constexpr int kMinPrecision = 2;
constexpr int kMaxPrecision = 18;
constexpr int kMaxFormatDecimals = 18;
constexpr int kMaxWidthDecimals = 64;
constexpr int kMaxWidth = 4096;
// The longest fixed text: 309 integer digits, the point, the decimals plus
// one more for the tie check, and a carry.
constexpr size_t kFixedBufferSize = 309 + 1 + kMaxWidthDecimals + 1 + 1 + 8;

bool isDigit(char c) {
  return c >= '0' && c <= '9';
}

// ---------------------------------------------------------------------------
// Digit generation

// True when the positive finite magnitude lies exactly halfway between two
// multiples of 10^place: magnitude * 2 / 10^place is an odd integer.
bool isHalfway(double magnitude, int place) {
  uint64_t bits = std::bit_cast<uint64_t>(magnitude);
  int biased = static_cast<int>(bits >> 52);
  uint64_t mantissa = bits & ((uint64_t{1} << 52) - 1);
  int exponent = -1074;
  if (biased != 0) {
    mantissa |= uint64_t{1} << 52;
    exponent = biased - 1075;
  }
  if (mantissa == 0) return false;
  int zeros = std::countr_zero(mantissa);
  mantissa >>= zeros;
  exponent += zeros;
  // magnitude * 2 / 10^place = mantissa * 2^(exponent + 1 - place) / 5^place
  // with mantissa odd: an odd integer exactly when the power of two is 2^0
  // and, for a positive place, 5^place divides the mantissa.
  if (exponent != place - 1) return false;
  if (place <= 0) return true;
  if (place > 22) return false;  // 5^23 exceeds every 53-bit mantissa
  uint64_t power = 1;
  for (int i = 0; i < place; ++i) power *= 5;
  return mantissa % power == 0;
}

// Adds one unit in the last digit of the digit run [begin, end), skipping a
// '.' on the way; returns true when the carry leaves the first digit (the
// run is then all zeros and the caller prepends a 1).
bool incrementDigits(char* begin, char* end) {
  for (char* p = end; p != begin;) {
    --p;
    if (*p == '.') continue;
    if (*p != '9') {
      ++*p;
      return false;
    }
    *p = '0';
  }
  return true;
}

// magnitude * 10^decimals computed exactly in 128 bits: its integer part
// and whether the rest is at least one half (halves round away from zero).
struct Scaled {
  unsigned __int128 units = 0;
  bool roundsUp = false;
};

constexpr uint64_t kPowersOfTen[20] = {1ull,
                                       10ull,
                                       100ull,
                                       1000ull,
                                       10000ull,
                                       100000ull,
                                       1000000ull,
                                       10000000ull,
                                       100000000ull,
                                       1000000000ull,
                                       10000000000ull,
                                       100000000000ull,
                                       1000000000000ull,
                                       10000000000000ull,
                                       100000000000000ull,
                                       1000000000000000ull,
                                       10000000000000000ull,
                                       100000000000000000ull,
                                       1000000000000000000ull,
                                       10000000000000000000ull};

// False when the product does not fit: decimals beyond 19 or a magnitude
// of 2^63 or more.
bool scaleExactly(double magnitude, int decimals, Scaled& out) {
  if (decimals < 0 || decimals > 19) return false;
  uint64_t bits = std::bit_cast<uint64_t>(magnitude);
  int biased = static_cast<int>(bits >> 52);
  uint64_t mantissa = bits & ((uint64_t{1} << 52) - 1);
  int exponent = -1074;
  if (biased != 0) {
    mantissa |= uint64_t{1} << 52;
    exponent = biased - 1075;
  }
  if (exponent > 10) return false;
  // mantissa < 2^53 and 10^19 < 2^64: the product is below 2^117.
  unsigned __int128 product = static_cast<unsigned __int128>(mantissa) * kPowersOfTen[decimals];
  if (exponent >= 0) {
    out.units = product << exponent;
    out.roundsUp = false;
  } else if (-exponent >= 118) {
    out.units = 0;  // below one half
    out.roundsUp = false;
  } else {
    int shift = -exponent;
    out.units = product >> shift;
    unsigned __int128 rest = product & ((static_cast<unsigned __int128>(1) << shift) - 1);
    out.roundsUp = rest >= (static_cast<unsigned __int128>(1) << (shift - 1));
  }
  return true;
}

// Writes a 128-bit integer in decimal with at least `minimum` digits.
char* writeUnits(unsigned __int128 units, int minimum, char* out) {
  constexpr uint64_t kChunk = 10000000000000000000ull;  // 10^19
  char digits[48];
  char* end = digits;
  if (units >> 64) {
    auto high = static_cast<uint64_t>(units / kChunk);
    auto low = static_cast<uint64_t>(units % kChunk);
    end = std::to_chars(digits, digits + 24, high).ptr;
    char lowDigits[24];
    char* lowEnd = std::to_chars(lowDigits, lowDigits + sizeof lowDigits, low).ptr;
    int length = static_cast<int>(lowEnd - lowDigits);
    end = std::fill_n(end, 19 - length, '0');
    end = std::copy(lowDigits, lowEnd, end);
  } else {
    end = std::to_chars(digits, digits + sizeof digits, static_cast<uint64_t>(units)).ptr;
  }
  int length = static_cast<int>(end - digits);
  out = std::fill_n(out, std::max(0, minimum - length), '0');
  return std::copy(digits, end, out);
}

// A positive magnitude rounded to `count` significant digits (1..18):
// value = 0.d1d2...dcount x 10^exponent, trailing zeros kept.
struct SignificantDigits {
  char digits[kMaxPrecision + 2];
  int count = 0;
  int exponent = 0;
};

// Reads the first `count` digits of the "d.ddde+xx" text of to_chars and the
// exponent of its first digit.
int readScientific(const char* text, const char* end, char* digits, int count) {
  digits[0] = text[0];
  if (count > 1) std::memcpy(digits + 1, text + 2, static_cast<size_t>(count - 1));
  const char* e = std::find(text, end, 'e');
  int exponent = 0;
  bool negative = e[1] == '-';
  for (const char* p = e + 2; p != end; ++p) exponent = exponent * 10 + (*p - '0');
  return negative ? -exponent : exponent;
}

// The exact path of roundSignificant for magnitudes whose rounding place
// lies within 19 decimals of the units (about 1E-5 to 1E18 for 15 digits).
bool roundSignificantExactly(double magnitude, int count, SignificantDigits& out) {
  if (magnitude < 1e-5 || magnitude >= 1e18) return false;
  // An estimate of E from the binary exponent (log10 2 ~ 1233 / 4096), then
  // corrected: the unrounded scaled value must have exactly `count` digits.
  int binaryExponent = static_cast<int>(std::bit_cast<uint64_t>(magnitude) >> 52) - 1022;
  int exponent = (binaryExponent * 1233) >> 12;
  Scaled scaled;
  for (int attempt = 0; attempt < 3; ++attempt) {
    if (!scaleExactly(magnitude, count - exponent, scaled)) return false;
    if (scaled.units < kPowersOfTen[count - 1]) {
      --exponent;
    } else if (scaled.units >= kPowersOfTen[count]) {
      ++exponent;
    } else {
      uint64_t rounded = static_cast<uint64_t>(scaled.units) + (scaled.roundsUp ? 1 : 0);
      if (rounded == kPowersOfTen[count]) {
        rounded = kPowersOfTen[count - 1];
        ++exponent;
      }
      std::to_chars(out.digits, out.digits + sizeof out.digits, rounded);
      out.count = count;
      out.exponent = exponent;
      return true;
    }
  }
  return false;
}

void roundSignificant(double magnitude, int count, SignificantDigits& out) {
  char text[48];
  if (roundSignificantExactly(magnitude, count, out)) return;
  auto written =
      std::to_chars(text, text + sizeof text, magnitude, std::chars_format::scientific, count - 1);
  int first = readScientific(text, written.ptr, out.digits, count);
  // A tie can only sit at the last kept place of an unrounded exponent; when
  // rounding carried into a new digit the value was rounded up already and
  // no tie exists at that (coarser) place.
  if (isHalfway(magnitude, first - (count - 1))) {
    // The exact value has count + 1 digits, the last a 5: round it up.
    written =
        std::to_chars(text, text + sizeof text, magnitude, std::chars_format::scientific, count);
    first = readScientific(text, written.ptr, out.digits, count);
    if (incrementDigits(out.digits, out.digits + count)) {
      out.digits[0] = '1';
      ++first;
    }
  }
  out.count = count;
  out.exponent = first + 1;
}

// Writes a positive or zero magnitude as "iii.fff" with exactly `decimals`
// decimals (no point for 0), rounded with ties away from zero; returns the
// end. The buffer holds kFixedBufferSize characters.
char* writeFixed(double magnitude, int decimals, char* buffer) {
  Scaled scaled;
  if (scaleExactly(magnitude, decimals, scaled)) {
    char* end = writeUnits(scaled.units + (scaled.roundsUp ? 1 : 0), decimals + 1, buffer);
    if (decimals > 0) {
      std::memmove(end - decimals + 1, end - decimals, static_cast<size_t>(decimals));
      end[-decimals] = '.';
      ++end;
    }
    return end;
  }
  char* limit = buffer + kFixedBufferSize - 1;  // room for a carry digit
  auto written = std::to_chars(buffer, limit, magnitude, std::chars_format::fixed, decimals);
  if (magnitude == 0 || !isHalfway(magnitude, -decimals)) return written.ptr;
  // The exact value has one more decimal, a 5: drop it and round up.
  written = std::to_chars(buffer, limit, magnitude, std::chars_format::fixed, decimals + 1);
  char* end = written.ptr - 1;
  if (decimals == 0) --end;  // the point before the 5
  if (incrementDigits(buffer, end)) {
    std::memmove(buffer + 1, buffer, static_cast<size_t>(end - buffer));
    buffer[0] = '1';
    ++end;
  }
  return end;
}

// A positive magnitude rounded at a place: its significant digits (no
// leading zeros; none when it rounds to zero) and the exponent E.
struct FixedDigits {
  char buffer[kFixedBufferSize];
  const char* digits = nullptr;
  int count = 0;
  int exponent = 0;
};

void roundDecimals(double magnitude, int decimals, FixedDigits& out) {
  char* end = writeFixed(magnitude, decimals, out.buffer);
  char* point = std::find(out.buffer, end, '.');
  // Remove the point so that the digits are one run.
  if (point != end) {
    std::memmove(point, point + 1, static_cast<size_t>(end - point - 1));
    --end;
  }
  int integerDigits = static_cast<int>(point - out.buffer);
  const char* first = out.buffer;
  while (first != end && *first == '0') ++first;
  out.digits = first;
  out.count = static_cast<int>(end - first);
  out.exponent = out.count == 0 ? 0 : integerDigits - static_cast<int>(first - out.buffer);
}

// ---------------------------------------------------------------------------
// Number texts

// A small text builder over a stack buffer: the results are short.
class TextBuffer {
 public:
  void put(char c) {
    if (size_ < sizeof data_) data_[size_++] = c;
  }
  void put(const char* text, size_t length) {
    length = std::min(length, sizeof data_ - size_);
    std::memcpy(data_ + size_, text, length);
    size_ += length;
  }
  void zeros(int count) {
    for (int i = 0; i < count; ++i) put('0');
  }
  void integer(int value) {
    auto written = std::to_chars(data_ + size_, data_ + sizeof data_, value);
    if (written.ec == std::errc()) size_ = static_cast<size_t>(written.ptr - data_);
  }
  std::string text() const { return std::string(data_, size_); }
  std::string_view view() const { return std::string_view(data_, size_); }

 private:
  char data_[96];
  size_t size_ = 0;
};

const char* nonFiniteFormat(double value) {
  if (std::isnan(value)) return "NAN";
  return value < 0 ? "-INF" : "INF";
}

int clampPrecision(int precision) {
  return std::clamp(precision, kMinPrecision, kMaxPrecision);
}

// Scientific: d.ddd (P digits) E sign exponent with at least `minimum`
// exponent digits.
std::string scientificText(double value, int precision, int minimum, char separator) {
  if (minimum < 0 || minimum > 3) minimum = 0;
  TextBuffer out;
  SignificantDigits rounded;
  int exponent = 0;
  if (value == 0) {
    std::fill_n(rounded.digits, precision, '0');
  } else {
    roundSignificant(std::fabs(value), precision, rounded);
    exponent = rounded.exponent - 1;
    if (value < 0) out.put('-');
  }
  out.put(rounded.digits[0]);
  out.put(separator);
  out.put(rounded.digits + 1, static_cast<size_t>(precision - 1));
  out.put('E');
  out.put(exponent < 0 ? '-' : '+');
  int magnitude = std::abs(exponent);
  int length = magnitude >= 100 ? 3 : magnitude >= 10 ? 2 : 1;
  out.zeros(minimum - length);
  out.integer(magnitude);
  return out.text();
}

// Writes the digits in fixed layout: the integer part (grouped when a
// thousands separator is given), then the separator and `decimals` digits.
void putFixedBody(TextBuffer& out, const char* digits, int count, int exponent, int decimals,
                  char separator, char thousands) {
  auto digitAt = [&](int index) { return index >= 0 && index < count ? digits[index] : '0'; };
  if (exponent <= 0) {
    out.put('0');
  } else {
    for (int i = 0; i < exponent; ++i) {
      if (thousands != 0 && i > 0 && (exponent - i) % 3 == 0) out.put(thousands);
      out.put(digitAt(i));
    }
  }
  if (decimals > 0) {
    out.put(separator);
    for (int k = 0; k < decimals; ++k) out.put(digitAt(exponent + k));
  }
}

// The layouts of the currency format: $ is the symbol, 1 the number.
constexpr const char* kPositiveCurrency[4] = {"$1", "1$", "$ 1", "1 $"};
constexpr const char* kNegativeCurrency[16] = {"($1)", "-$1",  "$-1",   "$1-",  "(1$)", "-1$",
                                               "1-$",  "1$-",  "-1 $",  "-$ 1", "1 $-", "$ 1-",
                                               "$ -1", "1- $", "($ 1)", "(1 $)"};

std::string currencyText(std::string_view number, bool negative, const LocaleFormats& locale) {
  const char* layout = negative
                           ? kNegativeCurrency[std::clamp(locale.negativeCurrencyFormat, 0, 15)]
                           : kPositiveCurrency[std::clamp(locale.currencyFormat, 0, 3)];
  std::string text;
  text.reserve(number.size() + locale.currencySymbol.size() + 4);
  for (const char* p = layout; *p; ++p) {
    if (*p == '$')
      text += locale.currencySymbol;
    else if (*p == '1')
      text += number;
    else
      text += *p;
  }
  return text;
}

// Fixed (2), number (3) and currency (4): rounded to P significant digits
// or D decimals, whichever keeps fewer digits.
std::string fixedFormatText(double value, int format, int precision, int decimals, char separator,
                            const LocaleFormats& locale) {
  double magnitude = std::fabs(value);
  FixedDigits fixed;
  SignificantDigits significant;
  const char* digits = nullptr;
  int count = 0;
  int exponent = 0;
  if (magnitude != 0) {
    bool byDecimals = magnitude < 1e18;  // larger values have more than P digits
    if (byDecimals) {
      roundDecimals(magnitude, decimals, fixed);
      byDecimals = fixed.count == 0 || fixed.exponent + decimals <= precision;
    }
    if (byDecimals) {
      digits = fixed.digits;
      count = fixed.count;
      exponent = fixed.exponent;
    } else {
      roundSignificant(magnitude, precision, significant);
      digits = significant.digits;
      count = significant.count;
      exponent = significant.exponent;
    }
  }
  if (exponent > precision) return generalFormat(value, precision, separator);
  bool negative = value < 0 && count > 0;
  char thousands = format == 2 ? 0 : locale.thousandSeparator;
  TextBuffer out;
  if (negative && format != 4) out.put('-');
  putFixedBody(out, digits, count, exponent, decimals, separator, thousands);
  if (format == 4) return currencyText(out.view(), negative, locale);
  return out.text();
}

// ---------------------------------------------------------------------------
// Locale

// Windows-1252 codes 0x80..0x9F; 0 where the code page has no character.
constexpr char16_t kCodePage1252High[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

// The code-page byte of a code point, or 0 when it has none.
unsigned char codePageByte(char32_t codePoint) {
  if (codePoint < 0x80 || (codePoint >= 0xA0 && codePoint <= 0xFF))
    return static_cast<unsigned char>(codePoint);
  for (int i = 0; i < 32; ++i)
    if (kCodePage1252High[i] == codePoint) return static_cast<unsigned char>(0x80 + i);
  return 0;
}

// Decodes one UTF-8 sequence at text; an invalid byte decodes as itself.
char32_t decodeUtf8(const unsigned char*& text) {
  unsigned char lead = *text++;
  int extra = lead >= 0xF0 && lead < 0xF8 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC0 ? 1 : 0;
  if (lead >= 0xF8) extra = 0;
  char32_t codePoint = extra == 3 ? lead & 0x07 : extra == 2 ? lead & 0x0F : lead & 0x1F;
  if (extra == 0) return lead;
  const unsigned char* p = text;
  for (int i = 0; i < extra; ++i, ++p) {
    if ((*p & 0xC0) != 0x80) return lead;  // not a sequence: the byte itself
    codePoint = (codePoint << 6) | (*p & 0x3F);
  }
  text = p;
  return codePoint;
}

std::string toCodePage(const char* text, bool utf8) {
  if (!utf8) return text;
  std::string out;
  for (auto p = reinterpret_cast<const unsigned char*>(text); *p;) {
    unsigned char byte = codePageByte(decodeUtf8(p));
    out += byte != 0 ? static_cast<char>(byte) : '?';
  }
  return out;
}

char thousandsFrom(const std::string& separator, bool utf8) {
  const char* text = separator.c_str();
  if (*text == 0) return ',';
  if (!utf8) return text[0];
  auto p = reinterpret_cast<const unsigned char*>(text);
  char32_t codePoint = decodeUtf8(p);
  // The narrow, thin and figure spaces have no code: the no-break space
  // stands in for them, as the platform's own locales use it.
  if (codePoint == 0x202F || codePoint == 0x2009 || codePoint == 0x2007) return '\xA0';
  unsigned char byte = codePageByte(codePoint);
  return byte != 0 ? static_cast<char>(byte) : ',';
}

// ---------------------------------------------------------------------------
// Text to number

// The number a checked text stands for: sign, mantissa digits with a
// separator, exponent. `normalised` is its from_chars form.
class NumberText {
 public:
  // True when text (already without surrounding spaces) has the strict form.
  bool read(std::string_view text, char separator);
  double value(std::string_view shownText) const;

 private:
  std::string_view integerDigits_, fractionDigits_, exponentDigits_;
  bool negative_ = false;
  bool negativeExponent_ = false;
};

bool NumberText::read(std::string_view text, char separator) {
  size_t i = 0, n = text.size();
  if (i < n && text[i] != separator && (text[i] == '+' || text[i] == '-')) {
    negative_ = text[i] == '-';
    ++i;
  }
  size_t start = i;
  while (i < n && text[i] != separator && isDigit(text[i])) ++i;
  integerDigits_ = text.substr(start, i - start);
  if (i < n && text[i] == separator) {
    start = ++i;
    while (i < n && text[i] != separator && isDigit(text[i])) ++i;
    fractionDigits_ = text.substr(start, i - start);
  }
  if (integerDigits_.empty() && fractionDigits_.empty()) return false;
  if (i < n && (text[i] == 'e' || text[i] == 'E')) {
    ++i;
    if (i < n && (text[i] == '+' || text[i] == '-')) negativeExponent_ = text[i++] == '-';
    start = i;
    while (i < n && isDigit(text[i])) ++i;
    exponentDigits_ = text.substr(start, i - start);
    if (exponentDigits_.empty()) return false;
  }
  return i == n;
}

double NumberText::value(std::string_view shownText) const {
  // The normalised copy: [-]int[.frac][e[-]exp]. Short texts stay on the stack.
  size_t length =
      1 + integerDigits_.size() + 1 + fractionDigits_.size() + 2 + exponentDigits_.size();
  char small[128];
  std::string large;
  char* buffer = small;
  if (length > sizeof small) {
    large.resize(length);
    buffer = large.data();
  }
  char* p = buffer;
  if (negative_) *p++ = '-';
  p = std::copy(integerDigits_.begin(), integerDigits_.end(), p);
  if (!fractionDigits_.empty()) {
    *p++ = '.';
    p = std::copy(fractionDigits_.begin(), fractionDigits_.end(), p);
  }
  if (!exponentDigits_.empty()) {
    *p++ = 'e';
    if (negativeExponent_) *p++ = '-';
    p = std::copy(exponentDigits_.begin(), exponentDigits_.end(), p);
  }
  double result = 0;
  auto parsed = std::from_chars(buffer, p, result);
  if (parsed.ec == std::errc() && parsed.ptr == p) return result;
  if (parsed.ec != std::errc::result_out_of_range) errors::notAFloat(std::string(shownText));
  // Out of range: the decimal magnitude says which way. Beyond the largest
  // double is an error; below the smallest subnormal is 0.
  int64_t magnitude = 0;
  size_t leading = integerDigits_.find_first_not_of('0');
  if (leading != std::string_view::npos) {
    magnitude = static_cast<int64_t>(integerDigits_.size() - leading);
  } else {
    size_t firstNonZero = fractionDigits_.find_first_not_of('0');
    magnitude = -static_cast<int64_t>(firstNonZero == std::string_view::npos ? 0 : firstNonZero);
  }
  int64_t exponent = 0;
  for (char c : exponentDigits_)
    exponent = std::min<int64_t>(exponent * 10 + (c - '0'), 1'000'000'000);
  magnitude += negativeExponent_ ? -exponent : exponent;
  if (magnitude > 0) errors::notAFloat(std::string(shownText));
  return 0;
}

}  // namespace

// ---------------------------------------------------------------------------

std::string generalFormat(double value, int precision, char separator) {
  if (!std::isfinite(value)) return nonFiniteFormat(value);
  if (value == 0) return "0";
  precision = clampPrecision(precision);
  SignificantDigits rounded;
  roundSignificant(std::fabs(value), precision, rounded);
  int count = rounded.count;
  while (count > 1 && rounded.digits[count - 1] == '0') --count;
  const char* digits = rounded.digits;
  int exponent = rounded.exponent;

  TextBuffer out;
  if (value < 0) out.put('-');
  if (exponent >= -3 && exponent <= precision) {
    if (exponent > 0) {
      out.put(digits, static_cast<size_t>(std::min(count, exponent)));
      out.zeros(exponent - count);
      if (count > exponent) {
        out.put(separator);
        out.put(digits + exponent, static_cast<size_t>(count - exponent));
      }
    } else {
      out.put('0');
      out.put(separator);
      out.zeros(-exponent);
      out.put(digits, static_cast<size_t>(count));
    }
  } else {
    out.put(digits[0]);
    if (count > 1) {
      out.put(separator);
      out.put(digits + 1, static_cast<size_t>(count - 1));
    }
    out.put('E');
    out.integer(exponent - 1);
  }
  return out.text();
}

std::string decimalForm(int32_t value) {
  char text[16];
  auto written = std::to_chars(text, text + sizeof text, value);
  return std::string(text, written.ptr);
}

std::string numberText(double value, int format, int precision, int digits, char separator) {
  return numberText(value, format, precision, digits, separator, userLocaleFormats());
}

std::string numberText(double value, int format, int precision, int digits, char separator,
                       const LocaleFormats& locale) {
  if (!std::isfinite(value)) return nonFiniteFormat(value);
  precision = clampPrecision(precision);
  switch (format) {
    case 1: return scientificText(value, precision, digits, separator);
    case 2:
    case 3:
    case 4:
      return fixedFormatText(value, format, precision, std::clamp(digits, 0, kMaxFormatDecimals),
                             separator, locale);
    default: return generalFormat(value, precision, separator);
  }
}

std::string fixedWidthText(double value, int width, int decimals, char separator) {
  width = std::clamp(width, 0, kMaxWidth);
  decimals = std::clamp(decimals, 0, kMaxWidthDecimals);
  char buffer[kFixedBufferSize + 1];
  char* begin = buffer + 1;  // room for the sign
  char* end;
  if (std::isnan(value)) {
    end = std::copy_n("Nan", 3, begin);
  } else if (std::isinf(value)) {
    end = std::copy_n(value > 0 ? "+Inf" : "-Inf", 4, begin);
  } else {
    end = writeFixed(std::fabs(value), decimals, begin);
    bool nonZero = false;
    for (char* p = begin; p != end; ++p) {
      if (*p == '.')
        *p = separator;
      else if (*p != '0')
        nonZero = true;
    }
    if (value < 0 && nonZero) *--begin = '-';
  }
  size_t length = static_cast<size_t>(end - begin);
  size_t padding = length < static_cast<size_t>(width) ? width - length : 0;
  std::string text(padding, ' ');
  text.append(begin, length);
  return text;
}

double LenientValue(std::string_view text, char separator) {
  // The accepted characters are the scanned prefix without its spaces: a
  // view of the text itself unless spaces were skipped.
  size_t scanned = 0, accepted = 0;
  bool spaces = false, haveSeparator = false, haveExponent = false, sinceStart = false;
  for (; scanned < text.size() && accepted < kLenientCapacity; ++scanned) {
    char c = text[scanned];
    if (c == ' ') {
      spaces = true;
      continue;
    }
    if (c == separator) {
      if (haveSeparator || haveExponent) break;
      haveSeparator = sinceStart = true;
    } else if (c == '+' || c == '-') {
      if (sinceStart) break;
      sinceStart = true;
    } else if (isDigit(c)) {
      sinceStart = true;
    } else if (c == 'e' || c == 'E') {
      if (accepted == 0 || haveExponent) break;
      haveExponent = true;
      sinceStart = false;
    } else {
      break;
    }
    ++accepted;
  }
  if (accepted == 0) return 0;
  std::string_view number = text.substr(0, scanned);
  std::string copy;
  if (spaces) {
    copy.reserve(accepted);
    for (char c : number)
      if (c != ' ') copy += c;
    number = copy;
  }
  // Leading spaces were skipped above; the accepted run has none inside.
  NumberText parsed;
  if (!parsed.read(number, separator)) errors::notAFloat(std::string(number));
  return parsed.value(number);
}

double strictValue(std::string_view text, char separator) {
  size_t first = text.find_first_not_of(' ');
  std::string_view body;
  if (first != std::string_view::npos)
    body = text.substr(first, text.find_last_not_of(' ') + 1 - first);
  NumberText parsed;
  if (!parsed.read(body, separator)) errors::notAFloat(std::string(text));
  return parsed.value(text);
}

// ---------------------------------------------------------------------------

int positiveCurrencyLayout(int csPrecedes, int sepBySpace) {
  bool before = csPrecedes != 0;
  bool space = sepBySpace == 1;
  return before ? (space ? 2 : 0) : (space ? 3 : 1);
}

int negativeCurrencyLayout(int csPrecedes, int sepBySpace, int signPosition) {
  // Rows: sign position 0..4; columns: sep_by_space 0, 1, 2. The platform's
  // layouts only know a space between symbol and number, so each locale
  // layout maps to the one with the same order and that space.
  static constexpr int8_t symbolFirst[5][3] = {
      {0, 14, 14}, {1, 9, 1}, {3, 11, 3}, {1, 9, 1}, {2, 12, 12}};
  static constexpr int8_t symbolLast[5][3] = {
      {4, 15, 15}, {5, 8, 5}, {7, 10, 7}, {6, 13, 13}, {7, 10, 7}};
  if (csPrecedes != 0 && csPrecedes != 1) csPrecedes = 1;
  if (sepBySpace < 0 || sepBySpace > 2) sepBySpace = 0;
  if (signPosition < 0 || signPosition > 4) signPosition = 1;
  return (csPrecedes ? symbolFirst : symbolLast)[signPosition][sepBySpace];
}

LocaleFormats readLocaleFormats(const char* localeName) {
  LocaleFormats formats;
  LocaleConventions conventions;
  if (!readLocaleConventions(localeName, conventions)) return formats;
  formats.thousandSeparator = thousandsFrom(conventions.thousandsSeparator, conventions.utf8);
  formats.currencySymbol = toCodePage(conventions.currencySymbol.c_str(), conventions.utf8);

  int positivePrecedes = conventions.positiveSymbolPrecedes;
  int positiveSpace = conventions.positiveSeparatedBySpace;
  int negativePrecedes = conventions.negativeSymbolPrecedes;
  int negativeSpace = conventions.negativeSeparatedBySpace;
  if (positivePrecedes != 0 && positivePrecedes != 1) positivePrecedes = 1;
  if (negativePrecedes != 0 && negativePrecedes != 1) negativePrecedes = positivePrecedes;
  if (negativeSpace < 0 || negativeSpace > 2) negativeSpace = positiveSpace;
  formats.currencyFormat = positiveCurrencyLayout(positivePrecedes, positiveSpace);
  formats.negativeCurrencyFormat =
      negativeCurrencyLayout(negativePrecedes, negativeSpace, conventions.negativeSignPosition);
  return formats;
}

const LocaleFormats& userLocaleFormats() {
  static const LocaleFormats formats = readLocaleFormats("");
  return formats;
}

}  // namespace carrier
