#include "builtins/string_functions.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "builtins/arguments.h"
#include "builtins/format_text.h"
#include "expr/convert.h"
#include "platform/clock.h"

namespace carrier {
namespace {

// The run time's text routines, on 1-based positions and counts that may be
// anything a program computes.

// Copy: a start below 1 counts as 1 (count unchanged); a start beyond the
// end or a count below 1 gives the empty string; the count is cut at the end.
std::string copyText(const std::string& s, int64_t start, int64_t count) {
  int64_t length = static_cast<int64_t>(s.size());
  if (start < 1) start = 1;
  if (start > length || count < 1) return {};
  return s.substr(static_cast<size_t>(start - 1),
                  static_cast<size_t>(std::min(count, length - start + 1)));
}

// Delete: a position outside the text or a count below 1 deletes nothing.
void deleteText(std::string& s, int64_t position, int64_t count) {
  int64_t length = static_cast<int64_t>(s.size());
  if (position < 1 || position > length || count < 1) return;
  s.erase(static_cast<size_t>(position - 1),
          static_cast<size_t>(std::min(count, length - position + 1)));
}

// Insert t before position p: below 1 at the start, beyond the end appended.
void insertText(const std::string& t, std::string& s, int64_t position) {
  if (t.empty()) return;
  checkBuiltLength(static_cast<int64_t>(s.size() + t.size()));
  position = std::clamp<int64_t>(position, 1, static_cast<int64_t>(s.size()) + 1);
  s.insert(static_cast<size_t>(position - 1), t);
}

// Pos of t in s from 1-based position `from`: 0 when absent; an empty t is
// never found.
int64_t findText(const std::string& t, const std::string& s, int64_t from = 1) {
  if (t.empty() || from > static_cast<int64_t>(s.size())) return 0;
  size_t at = s.find(t, static_cast<size_t>(from - 1));
  return at == std::string::npos ? 0 : static_cast<int64_t>(at) + 1;
}

// The last occurrence of t among the first `length` characters of s.
int64_t findLast(const std::string& t, const std::string& s, size_t length) {
  if (t.empty() || length < t.size()) return 0;
  size_t at = std::string_view(s).substr(0, length).rfind(t);
  return at == std::string::npos ? 0 : static_cast<int64_t>(at) + 1;
}

std::string repeated(char c, int64_t count) {
  if (count < 1) return {};
  checkBuiltLength(count);
  return std::string(static_cast<size_t>(count), c);
}

// The character of a digit value: 0 to 9, then A onwards.
char digitCharacter(int64_t digit) {
  return static_cast<char>(static_cast<uint8_t>(digit < 10 ? '0' + digit : 'A' + digit - 10));
}

// Digits s in base `from` to text in base `to`. Each digit (A to Z are 10 to
// 35, lower case is not a digit letter) contributes from^k x digit, rounded;
// the sum is kept in 64 bits. Zero gives the empty string.
std::string convertBase(const std::string& digits, int32_t from, int32_t to) {
  uint64_t value = 0;
  long double power = 1;  // from^k for the digit k places from the right
  for (size_t k = 0; k < digits.size(); ++k) {
    int digit = static_cast<uint8_t>(digits[digits.size() - 1 - k]);
    digit -= digit > 57 ? 55 : 48;
    if (digit != 0) {
      long double term = nearbyintl(power * digit);
      if (!(term >= -9223372036854775808.0L && term < 9223372036854775808.0L)) errors::invalidOp();
      value += static_cast<uint64_t>(static_cast<int64_t>(term));
    }
    if (k + 1 < digits.size()) power *= from;
  }
  if (to == 0) errors::divByZero();
  // In base 1 the value would never shrink.
  if (to == 1 || to == -1) raiseError(ErrorText::InvalidNumberBase, to);
  std::string text;
  for (int64_t rest = static_cast<int64_t>(value); rest != 0; rest /= to)
    text.push_back(digitCharacter(rest % to));
  std::reverse(text.begin(), text.end());
  return text;
}

// Function 19 and 103 read three arguments; a string third argument selects
// the form with a start position.
struct SearchArguments {
  bool withStart = false;
  int64_t start = 1;
  std::string text;     // searched
  std::string pattern;  // searched for
};

SearchArguments searchArguments(Runtime& rt) {
  Argument first = fullArgument(rt);
  std::string second = textArgument(rt);
  Argument third = fullArgument(rt);
  SearchArguments search;
  if (!third.isString()) {
    search.text = std::move(first.text);
    search.pattern = std::move(second);
    return search;
  }
  search.withStart = true;
  search.start = roundToInt(first.number);
  if (search.start == 0) search.start = 1;
  search.text = std::move(second);
  search.pattern = std::move(third.text);
  return search;
}

std::string twoDigits(int value) {
  char text[16];
  std::snprintf(text, sizeof text, "%02d", value);
  return text;
}

}  // namespace

void fnVal(Runtime& rt, Evaluation& ev) {
  ev.pushNumber(LenientValue(textArgument(rt), rt.decimalSeparator));
}

void fnStr(Runtime& rt, Evaluation& ev) {
  ev.pushString(generalFormat(numberArgument(rt), 9, rt.decimalSeparator));
}

void fnLeft(Runtime& rt, Evaluation& ev) {
  std::string s = textArgument(rt);
  ev.pushString(copyText(s, 1, roundedArgument(rt)));
}

void fnRight(Runtime& rt, Evaluation& ev) {
  std::string s = textArgument(rt);
  int64_t count = roundedArgument(rt);
  // The start is computed in full width, so long strings work too.
  int64_t start = std::max<int64_t>(static_cast<int64_t>(s.size()) - count + 1, 0);
  ev.pushString(copyText(s, start, count));
}

void fnMid(Runtime& rt, Evaluation& ev) {
  std::string s = textArgument(rt);
  int32_t start = roundedArgument(rt);
  ev.pushString(copyText(s, start, roundedArgument(rt)));
}

void fnChr(Runtime& rt, Evaluation& ev) {
  ev.pushString(std::string(1, static_cast<char>(roundedArgument(rt) & 0xFF)));
}

// An empty string has no first character: 0.
void fnAsc(Runtime& rt, Evaluation& ev) {
  std::string s = textArgument(rt);
  ev.pushNumber(s.empty() ? 0 : static_cast<uint8_t>(s[0]));
}

void fnLen(Runtime& rt, Evaluation& ev) {
  // The length is read where the argument was evaluated: no copy of a long text.
  evaluateScratch(rt);
  ev.pushNumber(static_cast<double>(rt.scratch.text.size()));
}

void fnUpper(Runtime& rt, Evaluation& ev) {
  std::string s = textArgument(rt);
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  ev.pushString(std::move(s));
}

void fnLower(Runtime& rt, Evaluation& ev) {
  std::string s = textArgument(rt);
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  ev.pushString(std::move(s));
}

void fnTrimLeft(Runtime& rt, Evaluation& ev) {
  std::string s = textArgument(rt);
  s.erase(0, std::min(s.find_first_not_of(' '), s.size()));
  ev.pushString(std::move(s));
}

void fnTrimRight(Runtime& rt, Evaluation& ev) {
  std::string s = textArgument(rt);
  size_t last = s.find_last_not_of(' ');
  s.erase(last == std::string::npos ? 0 : last + 1);
  ev.pushString(std::move(s));
}

// Pos(t, s); with a start, the search runs in Copy(s, start, length) and the
// position is that of s. A start below 1 counts as 1, so the position found
// is always the true one.
void fnPos(Runtime& rt, Evaluation& ev) {
  SearchArguments search = searchArguments(rt);
  int64_t start = std::max<int64_t>(search.start, 1);
  ev.pushNumber(static_cast<double>(findText(search.pattern, search.text, start)));
}

// The last occurrence of t; with a start, among the first start characters.
void fnLastPos(Runtime& rt, Evaluation& ev) {
  SearchArguments search = searchArguments(rt);
  size_t length = search.text.size();
  // A negative start leaves no characters to search.
  if (search.withStart) length = std::min<int64_t>(length, std::max<int64_t>(search.start, 0));
  ev.pushNumber(static_cast<double>(findLast(search.pattern, search.text, length)));
}

// The first character of a string argument, or the character code of a
// numeric one (then at most 2048 characters, the run time's work buffer).
// An empty string has no character to repeat: the result is empty.
void fnRepeat(Runtime& rt, Evaluation& ev) {
  constexpr int64_t kWorkBuffer = 2048;
  int32_t count = roundedArgument(rt);
  Argument c = fullArgument(rt);
  if (c.isString()) {
    ev.pushString(c.text.empty() ? std::string() : repeated(c.text[0], count));
  } else {
    char code = static_cast<char>(roundToInt(c.number) & 0xFF);
    ev.pushString(repeated(code, std::min<int64_t>(count, kWorkBuffer)));
  }
}

void fnSpaces(Runtime& rt, Evaluation& ev) {
  ev.pushString(repeated(' ', truncatedArgument(rt)));
}

void fnHex(Runtime& rt, Evaluation& ev) {
  char text[16];
  std::snprintf(text, sizeof text, "%08X", static_cast<uint32_t>(roundedArgument(rt)));
  ev.pushString(text);
}

void fnDate(Runtime&, Evaluation& ev) {
  LocalDateTime now = localNow();
  char year[16];
  std::snprintf(year, sizeof year, "%04d", now.year);
  ev.pushString(twoDigits(now.month) + "-" + twoDigits(now.day) + "-" + year);
}

void fnTime(Runtime&, Evaluation& ev) {
  LocalDateTime now = localNow();
  ev.pushString(twoDigits(now.hour) + ":" + twoDigits(now.minute) + ":" + twoDigits(now.second));
}

void fnDelete(Runtime& rt, Evaluation& ev) {
  std::string s = textArgument(rt);
  int32_t position = roundedArgument(rt);
  deleteText(s, position, roundedArgument(rt));
  ev.pushString(std::move(s));
}

void fnInsert(Runtime& rt, Evaluation& ev) {
  std::string t = textArgument(rt);
  std::string s = textArgument(rt);
  insertText(t, s, roundedArgument(rt));
  ev.pushString(std::move(s));
}

void fnOverwrite(Runtime& rt, Evaluation& ev) {
  std::string s = textArgument(rt);
  std::string t = textArgument(rt);
  int32_t position = roundedArgument(rt);
  deleteText(s, position, static_cast<int64_t>(t.size()));
  insertText(t, s, position);
  ev.pushString(std::move(s));
}

// Binary of the decimal digits; a negative value is written in 32-bit two's
// complement, as the hexadecimal function writes it.
void fnBin(Runtime& rt, Evaluation& ev) {
  int32_t value = roundedArgument(rt);
  if (value >= 0) {
    ev.pushString(convertBase(decimalForm(value), 10, 2));
    return;
  }
  std::string text;
  for (uint32_t rest = static_cast<uint32_t>(value); rest != 0; rest >>= 1)
    text.push_back(static_cast<char>('0' + (rest & 1)));
  std::reverse(text.begin(), text.end());
  ev.pushString(std::move(text));
}

void fnBase(Runtime& rt, Evaluation& ev) {
  std::string digits = textArgument(rt);
  int32_t from = roundedArgument(rt);
  int32_t to = roundedArgument(rt);
  ev.pushString(convertBase(digits, from, to));
}

// Field n (from 1) of s, fields separated by the delimiter d; each search
// for the next delimiter starts one past the previous one's start. A field
// beyond the last is empty.
void fnField(Runtime& rt, Evaluation& ev) {
  std::string s = textArgument(rt);
  std::string delimiter = textArgument(rt);
  int32_t number = roundedArgument(rt);
  std::string field;
  int64_t from = 1;
  int64_t searchFrom = 1;
  for (int32_t i = 1; i <= number; ++i) {
    int64_t found = findText(delimiter, s, searchFrom);
    if (found < 1) {
      if (i == number) field = copyText(s, from, static_cast<int64_t>(s.size()) - from + 1);
      break;
    }
    if (i == number) {
      field = copyText(s, from, found - from);
      break;
    }
    searchFrom = found + 1;
    from = found + static_cast<int64_t>(delimiter.size());
  }
  ev.pushString(std::move(field));
}

void fnCount(Runtime& rt, Evaluation& ev) {
  std::string s = textArgument(rt);
  std::string t = textArgument(rt);
  double count = 0;
  if (!t.empty())
    for (size_t at = s.find(t); at != std::string::npos; at = s.find(t, at + t.size())) ++count;
  ev.pushNumber(count);
}

void fnReplace(Runtime& rt, Evaluation& ev) {
  std::string s = textArgument(rt);
  std::string find = textArgument(rt);
  std::string replacement = textArgument(rt);
  if (find.empty()) {
    ev.pushString(std::move(s));
    return;
  }
  std::string result;
  size_t at = 0;
  for (size_t found = s.find(find); found != std::string::npos; found = s.find(find, at)) {
    result.append(s, at, found - at).append(replacement);
    checkBuiltLength(static_cast<int64_t>(result.size()));
    at = found + find.size();
  }
  result.append(s, at, std::string::npos);
  ev.pushString(std::move(result));
}

void fnFormatFloat(Runtime& rt, Evaluation& ev) {
  double value = numberArgument(rt);
  int32_t format = truncatedArgument(rt);
  int32_t precision = std::clamp(truncatedArgument(rt), 2, 18);
  int32_t digits = std::clamp(truncatedArgument(rt), 0, 18);
  ev.pushString(numberText(value, format, precision, digits, rt.decimalSeparator));
}

void fnReverse(Runtime& rt, Evaluation& ev) {
  std::string s = textArgument(rt);
  std::reverse(s.begin(), s.end());
  ev.pushString(std::move(s));
}

// The format string, then the marker-led values: each is converted to the
// kind of its specifier (a number, a truncated integer or a text); a value
// without a specifier keeps its own kind (an integral number in range is an
// integer). At most 50 values are passed; further ones are still evaluated.
void fnFormat(Runtime& rt, Evaluation& ev) {
  constexpr size_t kMaxValues = 50;
  std::string format = textArgument(rt);
  std::vector<FormatKind> kinds = specifierKinds(format);
  std::vector<FormatValue> values;
  while (argumentFollows(rt)) {
    Argument argument = fullArgument(rt);
    if (values.size() >= kMaxValues) continue;
    FormatValue value;
    if (values.size() < kinds.size()) {
      value.kind = kinds[values.size()];
    } else if (argument.isString()) {
      value.kind = FormatKind::Text;
    } else {
      double n = argument.number;
      bool integral = std::trunc(n) == n && n >= -2147483648.0 && n <= 2147483647.0;
      value.kind = integral ? FormatKind::Integer : FormatKind::Float;
    }
    switch (value.kind) {
      case FormatKind::Float: value.number = argument.number; break;
      case FormatKind::Integer: value.integer = truncToInt(argument.number); break;
      case FormatKind::Text: value.text = std::move(argument.text); break;
    }
    values.push_back(std::move(value));
  }
  ev.pushString(formatValues(format, values, rt.decimalSeparator));
}

}  // namespace carrier
