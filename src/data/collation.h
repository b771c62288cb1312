// The case-insensitive comparison of string-list items in the user's
// locale (the platform's AnsiCompareText): case is folded first, then the
// texts are collated by the locale made from the environment, never by the
// process-wide locale.
#pragma once

#include <string_view>

#include "platform/locale.h"

namespace carrier {

class TextCollation {
 public:
  // The user's locale (LC_ALL, LC_COLLATE / LC_CTYPE, LANG); the C locale
  // when that names none the system has.
  TextCollation() = default;

  // Below 0, 0 or above 0 as a sorts before, equal to or after b, case
  // ignored. Texts are compared up to a zero byte first, then the parts
  // after it, so every byte counts.
  int compare(std::string_view a, std::string_view b) const;

  // True when the comparison is the plain byte order of the folded texts
  // (the C and POSIX locales).
  bool bytewise() const { return collator_.plain(); }

 private:
  int compareSegment(std::string_view a, std::string_view b) const;

  LocaleCollator collator_;
};

}  // namespace carrier
