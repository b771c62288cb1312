#include "data/collation.h"

#include <cstdint>
#include <string>

namespace carrier {
namespace {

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
  if (collator_.plain()) return compareFoldedBytes(a, b);
  if (collator_.utf8()) {
    std::wstring wideA, wideB;
    // Bytes that are no UTF-8 text keep the folded byte order.
    if (!decodeUtf8(a, wideA) || !decodeUtf8(b, wideB)) return compareFoldedBytes(a, b);
    return collator_.compareFolded(std::move(wideA), std::move(wideB));
  }
  // A single-byte locale: fold and collate the bytes as they are.
  return collator_.compareFolded(std::string(a), std::string(b));
}

}  // namespace carrier
