// Key decoding: terminal byte sequences into key events, and key events
// into the key codes that programs see.
#include <gtest/gtest.h>

#include "console/crt.h"
#include "platform/terminal/keys.h"

namespace carrier {
namespace {

int16_t codeOf(const KeyEvent& key, uint8_t rawKeyMode = 0) {
  return decodedKeyCode(key.character, key.scanCode, key.controlState, rawKeyMode);
}

TEST(KeyDecoding, SequencesGiveTheirKeys) {
  struct Case {
    const char* bytes;
    int16_t code;     // without raw-key mode
    int16_t rawCode;  // with raw-key mode
    size_t length;
  } cases[] = {
      {"a", 97, 97, 1},
      {"A", 65, 65, 1},
      {"\r", 13, 13, 1},
      {"\n", 10, 10, 1},  // Ctrl+Enter
      {"\x7f", 8, 8, 1},  // Backspace
      {"\b", 8, 8, 1},
      {"\t", 9, 9, 1},
      {"\x01", 1, 1, 1},        // Ctrl+A
      {"\x1a", 26, 26, 1},      // Ctrl+Z
      {"\x00", -3, -3, 1},      // Ctrl+@ has no character
      {"\x1b[A", -72, -72, 3},  // Up
      {"\x1b[B", -80, -80, 3},
      {"\x1b[C", -77, -77, 3},
      {"\x1b[D", -75, -75, 3},
      {"\x1bOA", -72, -72, 3},     // Up in application cursor mode
      {"\x1b[1;2A", -72, -72, 6},  // Shift+Up
      {"\x1b[1;5D", -75, -75, 6},  // Ctrl+Left
      {"\x1b[H", -71, -71, 3},     // Home
      {"\x1b[F", -79, -79, 3},     // End
      {"\x1b[1~", -71, -71, 4},
      {"\x1b[4~", -79, -79, 4},
      {"\x1b[2~", -82, -82, 4},    // Insert
      {"\x1b[3~", -83, -83, 4},    // Delete
      {"\x1b[3;5~", -83, -83, 6},  // Ctrl+Delete
      {"\x1b[5~", -73, -73, 4},    // Page Up
      {"\x1b[6~", -81, -81, 4},    // Page Down
      {"\x1bOP", -59, -59, 3},     // F1
      {"\x1bOQ", -60, -60, 3},
      {"\x1bOR", -61, -61, 3},
      {"\x1bOS", -62, -62, 3},     // F4
      {"\x1b[1;2P", -59, -59, 6},  // Shift+F1
      {"\x1b[11~", -59, -59, 5},   // F1 (rxvt)
      {"\x1b[[A", -59, -59, 4},    // F1 (Linux console)
      {"\x1b[[E", -63, -63, 4},    // F5 (Linux console)
      {"\x1b[15~", -63, -63, 5},   // F5
      {"\x1b[17~", -64, -64, 5},
      {"\x1b[21~", -68, -68, 5},  // F10
      {"\x1b[23~", -87, -87, 5},  // F11
      {"\x1b[24~", -88, -88, 5},  // F12
      {"\x1b[24;5~", -88, -88, 7},
      {"\x1b[Z", 9, 9, 3},          // Shift+Tab
      {"\x1bx", 'x', 'x', 2},       // Alt+x gives its character
      {"\x1b\x1b", 27, 27, 1},      // Esc, then another Esc
      {"\x1b[97;5u", 1, 1, 7},      // Ctrl+a in the CSI u form
      {"\x1b[97;2u", 'A', 'A', 7},  // Shift+a
      {"\x1b[49;2u", '!', '!', 7},  // Shift+1 on the US layout
      {"\x1b[13u", 13, 13, 5},
      {"\x1b[27u", 27, 27, 5},
      {"\x1b[27;5;97~", 1, 1, 10},    // Ctrl+a, xterm's modified-key form
      {"\x1b[57441u", 0, -42, 8},     // Shift alone (left)
      {"\x1b[57447;2u", 0, -54, 10},  // right Shift alone
      {"\x1b[57442;5u", 0, -29, 10},  // Ctrl alone
      {"\x1b[57443u", 0, -56, 8},     // Alt alone
      {"\x1b[57399u", '0', '0', 8},   // keypad 0
      {"\x1b[57419u", -72, -72, 8},   // keypad Up (not an enhanced key)
  };
  for (const Case& c : cases) {
    std::string_view bytes(c.bytes, c.bytes[0] == 0 ? 1 : std::char_traits<char>::length(c.bytes));
    DecodeResult r = decodeKey(bytes, true, false);
    ASSERT_EQ(r.status, DecodeStatus::Key) << c.bytes + 1;
    EXPECT_EQ(r.length, c.length) << c.bytes + 1;
    EXPECT_TRUE(r.key.down);
    EXPECT_EQ(codeOf(r.key), c.code) << c.bytes + 1;
    EXPECT_EQ(codeOf(r.key, 1), c.rawCode) << c.bytes + 1;
  }
}

TEST(KeyDecoding, CharactersOfATerminalComeAsUtf8AndThoseOfAPipeAsBytes) {
  DecodeResult r = decodeKey("\xC3\xA9", true, false);  // é
  ASSERT_EQ(r.status, DecodeStatus::Key);
  EXPECT_EQ(r.length, 2u);
  EXPECT_EQ(r.key.character, 0x82);
  r = decodeKey("\xE2\x82\xAC", true, false);  // €, not in code page 437
  EXPECT_EQ(r.key.character, '?');
  EXPECT_EQ(r.length, 3u);
  EXPECT_EQ(decodeKey("\xC3", true, false).status, DecodeStatus::Incomplete);
  r = decodeKey("\xC3\xA9", false, false);
  EXPECT_EQ(r.length, 1u);
  EXPECT_EQ(r.key.character, 0xC3);
  EXPECT_EQ(codeOf(r.key), 0xC3);
}

TEST(KeyDecoding, ALoneEscWaitsForTheRestOfASequence) {
  EXPECT_EQ(decodeKey("\x1b", true, false).status, DecodeStatus::Incomplete);
  EXPECT_EQ(decodeKey("\x1b[", true, false).status, DecodeStatus::Incomplete);
  EXPECT_EQ(decodeKey("\x1b[1;", true, false).status, DecodeStatus::Incomplete);
  EXPECT_EQ(decodeKey("\x1bO", true, false).status, DecodeStatus::Incomplete);
  // Nothing more comes: Esc, Alt+[ and Alt+O.
  DecodeResult r = decodeKey("\x1b", true, true);
  EXPECT_EQ(codeOf(r.key), 27);
  EXPECT_EQ(r.length, 1u);
  r = decodeKey("\x1b[", true, true);
  EXPECT_EQ(r.key.character, '[');
  EXPECT_EQ(r.key.controlState & kLeftAltPressed, kLeftAltPressed);
  r = decodeKey("\x1bO", true, true);
  EXPECT_EQ(r.key.character, 'O');
}

TEST(KeyDecoding, UnknownSequencesAndReleasesAreNoKeyPresses) {
  struct Case {
    const char* bytes;
    size_t length;
  } ignoredCases[] = {{"\x1b[?1;2c", 7}, {"\x1b[200~", 6}, {"\x1b[99x", 5}};
  for (const Case& c : ignoredCases) {
    DecodeResult r = decodeKey(c.bytes, true, false);
    EXPECT_EQ(r.status, DecodeStatus::Ignored) << c.bytes + 1;
    EXPECT_EQ(r.length, c.length) << c.bytes + 1;
  }
  // A sequence broken off by another byte is dropped up to that byte.
  DecodeResult broken = decodeKey("\x1b[1\x1b[A", true, false);
  EXPECT_EQ(broken.status, DecodeStatus::Ignored);
  EXPECT_EQ(broken.length, 3u);
  // An endless parameter run is dropped, not buffered for ever.
  std::string endless = "\x1b[" + std::string(200, '1');
  DecodeResult r = decodeKey(endless, true, false);
  EXPECT_EQ(r.status, DecodeStatus::Ignored);
  EXPECT_LE(r.length, 70u);
  // Key releases of the extended keyboard protocol.
  r = decodeKey("\x1b[97;1:3u", true, false);
  ASSERT_EQ(r.status, DecodeStatus::Key);
  EXPECT_FALSE(r.key.down);
  r = decodeKey("\x1b[1;1:3A", true, false);
  EXPECT_FALSE(r.key.down);
}

TEST(KeyDecoding, TheControlKeyStateRules) {
  struct Case {
    uint8_t character;
    uint16_t scanCode;
    uint32_t state;
    int16_t code;
    int16_t rawCode;
  } cases[] = {
      {'a', 30, 0, 97, 97},
      {0, 72, 0, -72, -72},  // no state: the negated scan code
      {0, 72, kEnhancedKey, -72, -72},
      {'/', 53, kEnhancedKey, -53, -53},  // only the enhanced flag: scan code even with a character
      {'/', 53, kEnhancedKey | kNumLockOn, '/', '/'},
      {'A', 30, kShiftPressed, 'A', 'A'},
      {0, 42, kShiftPressed, 0, -42},  // Shift alone
      {0, 54, kShiftPressed, 0, -54},
      {0, 29, kLeftCtrlPressed, 0, -29},
      {0, 56, kLeftAltPressed, 0, -56},
      {0, 58, kCapsLockOn, 0, -58},
      {0, 69, kNumLockOn, 0, -69},
      {0, 70, kScrollLockOn, 0, -70},
      {0, 58, 0, -58, -58},              // no state at all: rule of no state
      {0, 59, kShiftPressed, -59, -59},  // Shift+F1
      {0, 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(decodedKeyCode(c.character, c.scanCode, c.state, 0), c.code) << int(c.scanCode);
    EXPECT_EQ(decodedKeyCode(c.character, c.scanCode, c.state, 1), c.rawCode) << int(c.scanCode);
  }
}

}  // namespace
}  // namespace carrier
