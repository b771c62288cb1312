// Number texts of the assembler and the disassembler: integers in decimal
// or hex, doubles and singles that read back to the same bits.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace carrier::tools {

// Decimal, 0x hex or 0b binary, with an optional sign.
std::optional<int64_t> parseInteger(const std::string& text);
// Decimal or hex-float text, inf, nan, or #bits (16 hex digits).
std::optional<double> parseDouble(const std::string& text);
// As parseDouble, rounded once to single precision; #bits has 8 digits.
std::optional<float> parseSingle(const std::string& text);

// The shortest text that reads back to the same bits; NaNs as #bits.
std::string formatDouble(double value);
std::string formatSingle(float value);
// A double as a bare literal: always with a '.' or an exponent, so that it
// does not read as an integer; null when it needs the double: prefix.
std::optional<std::string> bareDouble(double value);

// A byte string as a quoted literal with escapes.
std::string quote(const std::string& bytes);

}  // namespace carrier::tools
