#include "platform/text_codec.h"

#include <iconv.h>

#include <cerrno>
#include <cstdlib>
#include <optional>
#include <string>

namespace carrier {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

// Windows-1252 bytes 0x80..0x9F; the five unassigned bytes keep their own
// value as a C1 code point, so every byte survives a round trip.
constexpr std::array<char32_t, 32> kWindows1252High = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,  // 80
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,  // 88
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 90
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,  // 98
};

void appendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

// Decodes one UTF-8 character at text[at]; gives its length, or 0 when the
// bytes there are malformed (a stray continuation byte, a truncated or
// overlong form, a surrogate, a value beyond U+10FFFF).
size_t decodeUtf8(std::string_view text, size_t at, char32_t& c) {
  auto byte = [&](size_t k) { return static_cast<unsigned char>(text[k]); };
  unsigned char lead = byte(at);
  size_t length;
  char32_t minimum;
  if (lead < 0x80) {
    c = lead;
    return 1;
  } else if ((lead & 0xE0) == 0xC0) {
    length = 2, minimum = 0x80, c = lead & 0x1F;
  } else if ((lead & 0xF0) == 0xE0) {
    length = 3, minimum = 0x800, c = lead & 0x0F;
  } else if ((lead & 0xF8) == 0xF0) {
    length = 4, minimum = 0x10000, c = lead & 0x07;
  } else {
    return 0;
  }
  if (text.size() - at < length) return 0;
  for (size_t k = 1; k < length; ++k) {
    if ((byte(at + k) & 0xC0) != 0x80) return 0;
    c = (c << 6) | (byte(at + k) & 0x3F);
  }
  if (c < minimum || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return 0;
  return length;
}

std::string iconvName(int codePage) {
  return "CP" + std::to_string(codePage);
}

// An iconv descriptor closed when it leaves scope.
class Converter {
 public:
  Converter(const std::string& to, const std::string& from)
      : cd_(iconv_open(to.c_str(), from.c_str())) {}
  ~Converter() {
    if (valid()) iconv_close(cd_);
  }
  Converter(const Converter&) = delete;
  Converter& operator=(const Converter&) = delete;
  bool valid() const { return cd_ != reinterpret_cast<iconv_t>(-1); }
  void reset() { iconv(cd_, nullptr, nullptr, nullptr, nullptr); }
  // Converts input; false (errno set) when it stops at a bad or incomplete
  // sequence. used receives the bytes consumed either way.
  bool convert(std::string_view input, std::string& out, size_t* used = nullptr) {
    char* in = const_cast<char*>(input.data());
    size_t inLeft = input.size();
    char buffer[64];
    bool ok = true;
    while (inLeft > 0) {
      char* to = buffer;
      size_t toLeft = sizeof buffer;
      size_t done = iconv(cd_, &in, &inLeft, &to, &toLeft);
      out.append(buffer, static_cast<size_t>(to - buffer));
      if (done == static_cast<size_t>(-1) && errno != E2BIG) {
        ok = false;
        break;
      }
    }
    if (used != nullptr) *used = input.size() - inLeft;
    return ok;
  }

 private:
  iconv_t cd_;
};

int codePageFromEnvironment() {
  const char* text = std::getenv("CARRIER_CODEPAGE");
  if (text == nullptr || *text == '\0') return kDefaultCodePage;
  char* end = nullptr;
  long value = std::strtol(text, &end, 10);
  if (*end != '\0' || value <= 0 || value > 65535) return kDefaultCodePage;
  return static_cast<int>(value);
}

}  // namespace

TextCodec::TextCodec(int codePage) {
  for (int b = 0; b < 0x80; ++b) toUnicode_[b] = static_cast<char32_t>(b);
  for (int b = 0xA0; b < 0x100; ++b) toUnicode_[b] = static_cast<char32_t>(b);
  for (int b = 0x80; b < 0xA0; ++b) toUnicode_[b] = kWindows1252High[b - 0x80];
  if (codePage == kDefaultCodePage) return;
  Converter probe("UTF-8", iconvName(codePage));
  if (!probe.valid()) return;  // not known here: stay with 1252
  if (!loadSingleByte(codePage)) singleByte_ = false;
  codePage_ = codePage;
}

// Fills the table from iconv, one byte at a time; false when a byte is the
// start of a longer sequence (a multi-byte code page). A byte without a
// character keeps its own value as a code point where no other byte has
// it, so it survives a round trip as in 1252.
bool TextCodec::loadSingleByte(int codePage) {
  Converter decoder("UTF-32LE", iconvName(codePage));
  std::array<char32_t, 256> table{};
  std::array<bool, 256> undefined{};
  for (int b = 0; b < 256; ++b) {
    decoder.reset();
    char byte = static_cast<char>(b);
    std::string out;
    if (!decoder.convert(std::string_view(&byte, 1), out)) {
      if (errno == EINVAL) return false;
      undefined[b] = true;
      continue;
    }
    if (out.size() != 4) {
      if (out.empty()) return false;  // held back: more bytes are needed
      undefined[b] = true;
      continue;
    }
    table[b] = static_cast<unsigned char>(out[0]) | (static_cast<unsigned char>(out[1]) << 8) |
               (static_cast<unsigned char>(out[2]) << 16) |
               (static_cast<char32_t>(static_cast<unsigned char>(out[3])) << 24);
  }
  for (int b = 0; b < 256; ++b) {
    if (!undefined[b]) continue;
    bool taken = false;
    for (int k = 0; k < 256 && !taken; ++k)
      taken = !undefined[k] && table[k] == static_cast<char32_t>(b);
    table[b] = taken ? kReplacement : static_cast<char32_t>(b);
  }
  toUnicode_ = table;
  return true;
}

int TextCodec::encodeOne(char32_t c) const {
  if (c < 0x80 && toUnicode_[c] == c) return static_cast<int>(c);
  if (c == kReplacement) return -1;
  for (int b = 0; b < 256; ++b)
    if (toUnicode_[b] == c) return b;
  return -1;
}

std::string TextCodec::toUtf8(std::string_view bytes) const {
  std::string out;
  out.reserve(bytes.size());
  if (singleByte_) {
    for (char byte : bytes) appendUtf8(out, toUnicode_[static_cast<unsigned char>(byte)]);
    return out;
  }
  Converter decoder("UTF-8", iconvName(codePage_));
  if (!decoder.valid()) return out;
  // A sequence without a character becomes U+FFFD and decoding goes on at
  // the next byte.
  size_t at = 0;
  while (at < bytes.size()) {
    size_t used = 0;
    decoder.reset();
    if (decoder.convert(bytes.substr(at), out, &used)) break;
    appendUtf8(out, kReplacement);
    at += used + 1;
  }
  return out;
}

std::string TextCodec::fromUtf8(std::string_view utf8) const {
  std::string out;
  out.reserve(utf8.size());
  std::optional<Converter> encoder;
  if (!singleByte_) encoder.emplace(iconvName(codePage_), "UTF-8");
  size_t at = 0;
  while (at < utf8.size()) {
    char32_t c = 0;
    size_t length = decodeUtf8(utf8, at, c);
    if (length == 0) {
      out += '?';
      ++at;
      continue;
    }
    if (singleByte_) {
      int byte = encodeOne(c);
      out += byte < 0 ? '?' : static_cast<char>(byte);
    } else {
      std::string piece;
      encoder->reset();
      if (encoder->valid() && encoder->convert(utf8.substr(at, length), piece) && !piece.empty())
        out += piece;
      else
        out += '?';
    }
    at += length;
  }
  return out;
}

const TextCodec& ansiCodec() {
  static const TextCodec codec(codePageFromEnvironment());
  return codec;
}

std::string bytesToUtf8(std::string_view bytes) {
  return ansiCodec().toUtf8(bytes);
}
std::string utf8ToBytes(std::string_view utf8) {
  return ansiCodec().fromUtf8(utf8);
}

}  // namespace carrier
