#include "data/collation.h"

#include <langinfo.h>
#include <wctype.h>

#include <cstdlib>
#include <cstring>
#include <string>

namespace carrier {
namespace {

// The name the environment gives a category, by the C library's own order.
std::string localeName(const char* category) {
  for (const char* variable : {"LC_ALL", category, "LANG"}) {
    const char* value = std::getenv(variable);
    if (value != nullptr && *value != '\0') return value;
  }
  return "C";
}

bool isPlainLocale(const std::string& name) { return name == "C" || name == "POSIX"; }

// Decodes UTF-8; false for any byte sequence that is not well-formed.
bool decodeUtf8(std::string_view text, std::wstring& out) {
  out.clear();
  out.reserve(text.size());
  size_t at = 0;
  while (at < text.size()) {
    auto byte = static_cast<unsigned char>(text[at]);
    uint32_t point;
    int extra;
    if (byte < 0x80) {
      point = byte;
      extra = 0;
    } else if (byte >= 0xC2 && byte <= 0xDF) {
      point = byte & 0x1F;
      extra = 1;
    } else if (byte >= 0xE0 && byte <= 0xEF) {
      point = byte & 0x0F;
      extra = 2;
    } else if (byte >= 0xF0 && byte <= 0xF4) {
      point = byte & 0x07;
      extra = 3;
    } else {
      return false;
    }
    if (extra > 0 && at + extra >= text.size()) return false;
    for (int k = 1; k <= extra; ++k) {
      auto next = static_cast<unsigned char>(text[at + k]);
      if ((next & 0xC0) != 0x80) return false;
      point = (point << 6) | (next & 0x3F);
    }
    // Overlong forms, surrogates and points beyond the range.
    if ((extra == 2 && point < 0x800) || (extra == 3 && (point < 0x10000 || point > 0x10FFFF)) ||
        (point >= 0xD800 && point <= 0xDFFF))
      return false;
    out.push_back(static_cast<wchar_t>(point));
    at += static_cast<size_t>(extra) + 1;
  }
  return true;
}

int sign(int value) { return value < 0 ? -1 : value > 0 ? 1 : 0; }

// The folded byte order: ASCII letters compared as lower case.
int compareFoldedBytes(std::string_view a, std::string_view b) {
  size_t n = a.size() < b.size() ? a.size() : b.size();
  for (size_t k = 0; k < n; ++k) {
    auto x = static_cast<unsigned char>(a[k]);
    auto y = static_cast<unsigned char>(b[k]);
    if (x >= 'A' && x <= 'Z') x = static_cast<unsigned char>(x + 32);
    if (y >= 'A' && y <= 'Z') y = static_cast<unsigned char>(y + 32);
    if (x != y) return x < y ? -1 : 1;
  }
  return a.size() < b.size() ? -1 : a.size() > b.size() ? 1 : 0;
}

}  // namespace

TextCollation::TextCollation() {
  locale_ = newlocale(LC_COLLATE_MASK | LC_CTYPE_MASK, "", static_cast<locale_t>(nullptr));
  bool plain = isPlainLocale(localeName("LC_COLLATE"));
  if (locale_ == nullptr) {
    locale_ = newlocale(LC_COLLATE_MASK | LC_CTYPE_MASK, "C", static_cast<locale_t>(nullptr));
    plain = true;
  }
  bytewise_ = plain || locale_ == nullptr;
  if (locale_ != nullptr) {
    const char* codeset = nl_langinfo_l(CODESET, locale_);
    utf8_ = codeset != nullptr && (std::strcmp(codeset, "UTF-8") == 0 || std::strcmp(codeset, "utf8") == 0);
  }
}

TextCollation::~TextCollation() {
  if (locale_ != nullptr) freelocale(locale_);
}

int TextCollation::compare(std::string_view a, std::string_view b) const {
  // Zero bytes split the texts into parts compared in turn.
  for (;;) {
    size_t endA = a.find('\0');
    size_t endB = b.find('\0');
    int order = compareSegment(a.substr(0, endA), b.substr(0, endB));
    if (order != 0) return order;
    if (endA == std::string_view::npos || endB == std::string_view::npos) {
      if (endA == endB) return 0;
      return endA == std::string_view::npos ? -1 : 1;
    }
    a.remove_prefix(endA + 1);
    b.remove_prefix(endB + 1);
  }
}

int TextCollation::compareSegment(std::string_view a, std::string_view b) const {
  if (bytewise_) return compareFoldedBytes(a, b);
  if (utf8_) {
    std::wstring wideA, wideB;
    // Bytes that are no UTF-8 text keep the folded byte order.
    if (!decodeUtf8(a, wideA) || !decodeUtf8(b, wideB)) return compareFoldedBytes(a, b);
    for (wchar_t& c : wideA) c = static_cast<wchar_t>(towlower_l(static_cast<wint_t>(c), locale_));
    for (wchar_t& c : wideB) c = static_cast<wchar_t>(towlower_l(static_cast<wint_t>(c), locale_));
    return sign(wcscoll_l(wideA.c_str(), wideB.c_str(), locale_));
  }
  // A single-byte locale: fold and collate the bytes as they are.
  std::string foldedA(a), foldedB(b);
  for (char& c : foldedA) c = static_cast<char>(tolower_l(static_cast<unsigned char>(c), locale_));
  for (char& c : foldedB) c = static_cast<char>(tolower_l(static_cast<unsigned char>(c), locale_));
  return sign(strcoll_l(foldedA.c_str(), foldedB.c_str(), locale_));
}

}  // namespace carrier
