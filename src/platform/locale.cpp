/*
 * Answers two questions about the host's locales through private locale objects: which number and
 * currency conventions a named locale has, and how two texts sort when case is ignored. The
 * conventions are copied out of an object that lives for one call, while the collator keeps its
 * object from construction to destruction and uses it in each comparison.
 */
#include "platform/locale.h"

#include <langinfo.h>
#include <locale.h>
#include <wctype.h>

#include <cstdlib>
#include <cstring>

namespace carrier {
namespace {

bool isUtf8(locale_t locale) {
  const char* codeset = nl_langinfo_l(CODESET, locale);
  return codeset != nullptr &&
         (std::strcmp(codeset, "UTF-8") == 0 || std::strcmp(codeset, "utf8") == 0);
}

// Copies the text, because the C library's pointer belongs to the locale object, which
// readLocaleConventions frees before it returns.
std::string textOf(locale_t locale, nl_item item) {
  const char* text = nl_langinfo_l(item, locale);
  return text != nullptr ? std::string(text) : std::string();
}

int numberOf(locale_t locale, nl_item item) {
  const char* text = nl_langinfo_l(item, locale);
  return text != nullptr ? static_cast<signed char>(text[0]) : CHAR_MAX;
}

// The name the environment gives a category, by the C library's own order.
std::string localeName(const char* category) {
  for (const char* variable : {"LC_ALL", category, "LANG"}) {
    const char* value = std::getenv(variable);
    // A variable set to an empty text counts as unset: with LC_ALL="" and LANG=C the answer is C.
    if (value != nullptr && *value != '\0') return value;
  }
  return "C";
}

// Matches whole names only, so C.UTF-8 is not plain.
bool isPlainLocale(const std::string& name) {
  return name == "C" || name == "POSIX";
}

int sign(int value) {
  return value < 0 ? -1 : value > 0 ? 1 : 0;
}

}  // namespace

bool readLocaleConventions(const char* localeName, LocaleConventions& conventions) {
  // The character set names the encoding of the locale's texts; the
  // process's own (C) locale is never touched.
  locale_t locale = newlocale(LC_MONETARY_MASK | LC_NUMERIC_MASK | LC_CTYPE_MASK, localeName,
                              static_cast<locale_t>(0));
  // Returns before any assignment, so on failure the caller's conventions keep their old values.
  if (locale == static_cast<locale_t>(0)) return false;
  conventions.utf8 = isUtf8(locale);
  conventions.thousandsSeparator = textOf(locale, THOUSEP);
  conventions.currencySymbol = textOf(locale, CURRENCY_SYMBOL);
  conventions.positiveSymbolPrecedes = numberOf(locale, P_CS_PRECEDES);
  conventions.positiveSeparatedBySpace = numberOf(locale, P_SEP_BY_SPACE);
  conventions.negativeSymbolPrecedes = numberOf(locale, N_CS_PRECEDES);
  conventions.negativeSeparatedBySpace = numberOf(locale, N_SEP_BY_SPACE);
  conventions.negativeSignPosition = numberOf(locale, N_SIGN_POSN);
  freelocale(locale);
  return true;
}

LocaleCollator::LocaleCollator() {
  locale_t locale = newlocale(LC_COLLATE_MASK | LC_CTYPE_MASK, "", static_cast<locale_t>(nullptr));
  bool plain = isPlainLocale(localeName("LC_COLLATE"));
  if (locale == nullptr) {
    locale = newlocale(LC_COLLATE_MASK | LC_CTYPE_MASK, "C", static_cast<locale_t>(nullptr));
    plain = true;
  }
  // Also plain when not even the C locale could be made; utf8_ then keeps its default, false.
  plain_ = plain || locale == nullptr;
  if (locale != nullptr) utf8_ = isUtf8(locale);
  locale_ = locale;
}

LocaleCollator::~LocaleCollator() {
  if (locale_ != nullptr) freelocale(static_cast<locale_t>(locale_));
}

// The texts come by value because folding overwrites them in place.
int LocaleCollator::compareFolded(std::wstring a, std::wstring b) const {
  auto locale = static_cast<locale_t>(locale_);
  for (wchar_t& c : a) c = static_cast<wchar_t>(towlower_l(static_cast<wint_t>(c), locale));
  for (wchar_t& c : b) c = static_cast<wchar_t>(towlower_l(static_cast<wint_t>(c), locale));
  return sign(wcscoll_l(a.c_str(), b.c_str(), locale));
}

int LocaleCollator::compareFolded(std::string a, std::string b) const {
  auto locale = static_cast<locale_t>(locale_);
  // The cast to unsigned char matters: tolower_l is undefined for negative values other than EOF,
  // which bytes above 127 give where char is signed.
  for (char& c : a) c = static_cast<char>(tolower_l(static_cast<unsigned char>(c), locale));
  for (char& c : b) c = static_cast<char>(tolower_l(static_cast<unsigned char>(c), locale));
  return sign(strcoll_l(a.c_str(), b.c_str(), locale));
}

}  // namespace carrier
