// Program bytes <-> UTF-8 through the ANSI code page: the one place where
// text crossing to the window system, the clipboard, the printer, fonts or
// automation is converted. Program strings themselves stay bytes.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace carrier {

inline constexpr int kDefaultCodePage = 1252;

// One code page's conversions. Windows-1252 uses a table of our own (its
// five unassigned bytes map to the C1 code points of the same value and
// back); any other code page comes from the system's iconv, and one that
// iconv does not know falls back to 1252.
class TextCodec {
 public:
  explicit TextCodec(int codePage = kDefaultCodePage);

  // The code page in use after any fall-back.
  int codePage() const { return codePage_; }

  // Bytes of the code page to UTF-8; a byte (or multi-byte sequence) with
  // no character becomes U+FFFD.
  std::string toUtf8(std::string_view bytes) const;
  // UTF-8 to bytes of the code page; a character the code page cannot hold
  // becomes '?', and so does each byte of malformed UTF-8.
  std::string fromUtf8(std::string_view utf8) const;

 private:
  bool loadSingleByte(int codePage);
  int encodeOne(char32_t c) const;  // the byte for c, or -1

  int codePage_ = kDefaultCodePage;
  bool singleByte_ = true;
  std::array<char32_t, 256> toUnicode_{};
};

// The process's codec: the code page named by CARRIER_CODEPAGE (a number),
// read once, or 1252.
const TextCodec& ansiCodec();

// The pair every subsystem uses, through the process's codec.
std::string bytesToUtf8(std::string_view bytes);
std::string utf8ToBytes(std::string_view utf8);

}  // namespace carrier
