// Code page 437, the console's character set: every byte as the character
// the console shows for it, and the way back for characters typed on a
// terminal that speaks UTF-8.
#pragma once

#include <cstdint>
#include <string>

namespace carrier {

// The Unicode character the console shows for a byte (control bytes show
// their glyphs; byte 0 shows as a space).
char32_t cp437ToUnicode(uint8_t byte);

// The byte of a Unicode character, or '?' when code page 437 has none.
uint8_t unicodeToCp437(char32_t character);

// Appends the UTF-8 form of a Unicode character.
void appendUtf8(std::string& out, char32_t character);

// The UTF-8 form of the glyph of a byte, at most 3 bytes; length returned.
int cp437Utf8(uint8_t byte, char* out);

}  // namespace carrier
