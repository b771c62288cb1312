#include "asm/numbers.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace carrier::tools {
namespace {

template <typename Bits>
std::optional<Bits> parseBits(const std::string& text, size_t digits) {
  if (text.size() != digits + 1 || text[0] != '#') return std::nullopt;
  Bits bits = 0;
  auto [end, error] = std::from_chars(text.data() + 1, text.data() + text.size(), bits, 16);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return bits;
}

template <typename Bits>
std::string formatBits(Bits bits) {
  char buffer[24];
  auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, bits, 16);
  (void)error;
  std::string digits(buffer, end);
  std::string out(1, '#');
  out.append(sizeof(Bits) * 2 - digits.size(), '0');
  return out + digits;
}

std::optional<double> parseSpecial(const std::string& text) {
  if (text == "inf" || text == "+inf") return HUGE_VAL;
  if (text == "-inf") return -HUGE_VAL;
  if (text == "nan" || text == "+nan") return std::nan("");
  if (text == "-nan") return -std::nan("");
  return std::nullopt;
}

bool looksNumeric(const std::string& text) {
  size_t start = (!text.empty() && (text[0] == '-' || text[0] == '+')) ? 1 : 0;
  return start < text.size() && std::isdigit(static_cast<unsigned char>(text[start]));
}

}  // namespace

std::optional<int64_t> parseInteger(const std::string& text) {
  size_t at = 0;
  bool negative = false;
  if (at < text.size() && (text[at] == '-' || text[at] == '+')) negative = text[at++] == '-';
  int base = 10;
  if (text.compare(at, 2, "0x") == 0 || text.compare(at, 2, "0X") == 0) {
    base = 16;
    at += 2;
  } else if (text.compare(at, 2, "0b") == 0 || text.compare(at, 2, "0B") == 0) {
    base = 2;
    at += 2;
  }
  if (at >= text.size()) return std::nullopt;
  uint64_t magnitude = 0;
  auto [end, error] = std::from_chars(text.data() + at, text.data() + text.size(), magnitude, base);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  if (magnitude > (uint64_t{1} << 62)) return std::nullopt;
  return negative ? -static_cast<int64_t>(magnitude) : static_cast<int64_t>(magnitude);
}

std::optional<double> parseDouble(const std::string& text) {
  if (auto bits = parseBits<uint64_t>(text, 16)) {
    double value;
    std::memcpy(&value, &*bits, sizeof value);
    return value;
  }
  if (auto special = parseSpecial(text)) return special;
  if (!looksNumeric(text)) return std::nullopt;
  char* end = nullptr;
  double value = std::strtod(text.c_str(), &end);
  if (end != text.c_str() + text.size()) return std::nullopt;
  return value;
}

std::optional<float> parseSingle(const std::string& text) {
  if (auto bits = parseBits<uint32_t>(text, 8)) {
    float value;
    std::memcpy(&value, &*bits, sizeof value);
    return value;
  }
  if (auto special = parseSpecial(text)) return static_cast<float>(*special);
  if (!looksNumeric(text)) return std::nullopt;
  char* end = nullptr;
  float value = std::strtof(text.c_str(), &end);  // rounded once, straight to single
  if (end != text.c_str() + text.size()) return std::nullopt;
  return value;
}

std::string formatDouble(double value) {
  if (std::isnan(value)) {
    uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return formatBits(bits);
  }
  if (std::isinf(value)) return value > 0 ? "inf" : "-inf";
  char buffer[64];
  auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value);
  (void)error;
  return std::string(buffer, end);
}

std::string formatSingle(float value) {
  if (std::isnan(value)) {
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return formatBits(bits);
  }
  if (std::isinf(value)) return value > 0 ? "inf" : "-inf";
  char buffer[64];
  auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value);
  (void)error;
  return std::string(buffer, end);
}

std::optional<std::string> bareDouble(double value) {
  if (!std::isfinite(value)) return std::nullopt;
  std::string text = formatDouble(value);
  if (text.find_first_of(".e") == std::string::npos) text += ".0";
  return text;
}

std::string quote(const std::string& bytes) {
  static const char hex[] = "0123456789abcdef";
  std::string text = "\"";
  for (char c : bytes) {
    auto u = static_cast<unsigned char>(c);
    switch (c) {
      case '"': text += "\\\""; break;
      case '\\': text += "\\\\"; break;
      case '\n': text += "\\n"; break;
      case '\r': text += "\\r"; break;
      case '\t': text += "\\t"; break;
      default:
        if (u >= 32 && u < 127) {
          text += c;
        } else {
          text += "\\x";
          text += hex[u >> 4];
          text += hex[u & 15];
        }
    }
  }
  return text + "\"";
}

}  // namespace carrier::tools
