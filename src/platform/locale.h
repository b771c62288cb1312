// The host's locales, read without touching the process-wide locale: the
// number and currency conventions of a named locale, and text collation in
// the user's locale.
#pragma once

#include <climits>
#include <string>

namespace carrier {

// The monetary and numeric conventions of a locale as the host states them.
// Texts are in the locale's own character set (UTF-8 when utf8 is set).
struct LocaleConventions {
  bool utf8 = false;
  std::string thousandsSeparator;  // empty when the locale gives none
  std::string currencySymbol;
  // The first byte of each convention as a signed number; a value outside
  // the convention's range (CHAR_MAX, or -1 for a byte of 255) when the
  // locale leaves it open.
  int positiveSymbolPrecedes = CHAR_MAX;
  int positiveSeparatedBySpace = CHAR_MAX;
  int negativeSymbolPrecedes = CHAR_MAX;
  int negativeSeparatedBySpace = CHAR_MAX;
  int negativeSignPosition = CHAR_MAX;
};

// Reads the conventions of a named locale ("" for the environment's, by
// LC_ALL, LC_MONETARY / LC_NUMERIC / LC_CTYPE and LANG); false when the
// system has no such locale.
bool readLocaleConventions(const char* localeName, LocaleConventions& conventions);

// Case folding and collation of texts in the user's locale (LC_ALL,
// LC_COLLATE / LC_CTYPE, LANG), or the C locale when that names none the
// system has.
class LocaleCollator {
 public:
  LocaleCollator();
  ~LocaleCollator();
  LocaleCollator(const LocaleCollator&) = delete;
  LocaleCollator& operator=(const LocaleCollator&) = delete;

  // True for the C and POSIX locales, whose order is that of the bytes.
  bool plain() const { return plain_; }
  // True when the locale's texts are UTF-8.
  bool utf8() const { return utf8_; }

  // Below 0, 0 or above 0 as a sorts before, equal to or after b, each
  // folded to lower case by the locale first: wide texts (code points of a
  // UTF-8 locale) and byte texts (of a single-byte locale). The texts hold
  // no zero character.
  int compareFolded(std::wstring a, std::wstring b) const;
  int compareFolded(std::string a, std::string b) const;

 private:
  void* locale_ = nullptr;  // the host's locale object; null only when none could be made
  bool plain_ = true;
  bool utf8_ = false;
};

}  // namespace carrier
