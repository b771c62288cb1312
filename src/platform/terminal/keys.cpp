/*
 * Turns the first bytes of keyboard or piped input into one key event: a scan code, a character
 * and modifier flags. decodeKey looks at the byte after ESC and passes the bytes to the decoder
 * for CSI, SS3 or plain characters, which share the scan table and the key helpers. No state is
 * kept between calls: the result says how many bytes it used, and the caller drops them and calls
 * again. Incomplete uses none; the caller comes back with more bytes, or sets final when it will
 * wait no longer.
 */
#include "platform/terminal/keys.h"

#include <array>

#include "platform/terminal/cp437.h"

namespace carrier {
namespace {

constexpr uint8_t kEsc = 0x1B;
constexpr size_t kMaxSequence = 64;  // a longer sequence is dropped as noise

// Where the US layout has an ASCII character: the key's scan code, 0 when no key gives it, and
// whether the key needs Shift.
struct ScanEntry {
  uint8_t scan = 0;
  bool shifted = false;
};

constexpr std::array<ScanEntry, 128> makeScanTable() {
  std::array<ScanEntry, 128> t{};
  // Both lists hold the same keys in the same order, so one index serves both and a change to one
  // needs its partner in the other. Scan codes count up along a row: 'e' is at index 2 of the
  // second row, 16 + 2 = 18, and 'E' gets 18 with shifted set.
  const char* rows[] = {"1234567890-=", "qwertyuiop[]", "asdfghjkl;'`", "\\zxcvbnm,./"};
  const char* shiftedRows[] = {"!@#$%^&*()_+", "QWERTYUIOP{}", "ASDFGHJKL:\"~", "|ZXCVBNM<>?"};
  const uint8_t firstScan[] = {2, 16, 30, 43};
  for (int r = 0; r < 4; ++r) {
    for (int i = 0; rows[r][i] != 0; ++i) {
      t[static_cast<uint8_t>(rows[r][i])] = {static_cast<uint8_t>(firstScan[r] + i), false};
      t[static_cast<uint8_t>(shiftedRows[r][i])] = {static_cast<uint8_t>(firstScan[r] + i), true};
    }
  }
  t[' '] = {scan::kSpace, false};
  t['\b'] = {scan::kBackspace, false};
  t['\t'] = {scan::kTab, false};
  t['\r'] = {scan::kEnter, false};
  t[kEsc] = {scan::kEscape, false};
  return t;
}

// Has 128 entries, so an index must be checked to be below 128 first.
constexpr std::array<ScanEntry, 128> scanTable = makeScanTable();

bool isLetter(uint32_t c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// A pressed key without a character. The enhanced flag tells the separate cursor keys from the
// keypad keys that share their scan codes.
KeyEvent special(uint16_t scanCode, bool enhanced, uint32_t state = 0) {
  return KeyEvent{0, scanCode, state | (enhanced ? kEnhancedKey : 0), true};
}

// A character key; the scan code and Shift come from the US layout.
KeyEvent characterKey(uint8_t character, uint32_t state = 0) {
  // 'A' and 'a' both give scan code 30, but only 'A' adds Shift.
  bool shifted = false;
  uint16_t scanCode = characterScanCode(character, &shifted);
  return KeyEvent{character, scanCode, state | (shifted ? kShiftPressed : 0), true};
}

// The key of a control byte as a terminal sends it.
KeyEvent controlByteKey(uint8_t byte) {
  switch (byte) {
    case 0: return KeyEvent{0, 3, kLeftCtrlPressed | kShiftPressed, true};  // Ctrl+@
    case 8:
    case 0x7F: return KeyEvent{8, scan::kBackspace, 0, true};
    case 9: return KeyEvent{9, scan::kTab, 0, true};
    case 10: return KeyEvent{10, scan::kEnter, kLeftCtrlPressed, true};  // Ctrl+Enter
    case 13: return KeyEvent{13, scan::kEnter, 0, true};
    case kEsc: return KeyEvent{kEsc, scan::kEscape, 0, true};
    // The scan codes 43, 27, 7 and 12 are those of the \, ], 6 and - keys in the table.
    case 28: return KeyEvent{28, 43, kLeftCtrlPressed, true};
    case 29: return KeyEvent{29, 27, kLeftCtrlPressed, true};
    case 30: return KeyEvent{30, 7, kLeftCtrlPressed | kShiftPressed, true};
    case 31: return KeyEvent{31, 12, kLeftCtrlPressed | kShiftPressed, true};
    // Left are 1 to 7, 11, 12 and 14 to 26. Byte 3 leads to 'a' + 2 = 'c', scan code 46, and stays
    // 3 as the character.
    default: break;
  }
  // Ctrl+A to Ctrl+Z.
  return KeyEvent{byte, characterScanCode(static_cast<uint8_t>('a' + byte - 1)), kLeftCtrlPressed,
                  true};
}

// The xterm modifier parameter (1 + shift 1, alt 2, ctrl 4, meta 8, caps
// lock 64, num lock 128) as control-key state.
uint32_t modifierState(int parameter) {
  // A parameter of 6 gives bits 5, so Shift and Ctrl. Meta has no flag here and is dropped.
  if (parameter < 2) return 0;
  int bits = parameter - 1;
  uint32_t state = 0;
  if (bits & 1) state |= kShiftPressed;
  if (bits & 2) state |= kLeftAltPressed;
  if (bits & 4) state |= kLeftCtrlPressed;
  if (bits & 64) state |= kCapsLockOn;
  if (bits & 128) state |= kNumLockOn;
  return state;
}

// The character a Ctrl combination gives, as the console reports it.
uint8_t controlCharacter(uint32_t c) {
  // Both cases give the same value: 'C' is 0x43 and 'c' is 0x63, and the low five bits of each are
  // 3.
  if (isLetter(c)) return static_cast<uint8_t>(c & 0x1F);
  switch (c) {
    case '[': return 27;
    case '\\': return 28;
    case ']': return 29;
    case '6':
    case '^': return 30;
    case '-':
    case '_': return 31;
    case ' ': return ' ';
    default: return 0;
  }
}

// A key named by its Unicode code point with modifiers (the CSI u forms).
// shiftedCode is the key's shifted character when the terminal names it.
DecodeResult codePointKey(uint32_t code, int64_t shiftedCode, uint32_t state, size_t length) {
  // The length is set first, so that an Ignored result also makes the caller skip the whole
  // sequence.
  DecodeResult r{DecodeStatus::Key, length, {}};
  bool ctrl = (state & kLeftCtrlPressed) != 0;
  switch (code) {
    case kEsc: r.key = KeyEvent{kEsc, scan::kEscape, state, true}; return r;
    case 13:
      r.key = KeyEvent{static_cast<uint8_t>(ctrl ? 10 : 13), scan::kEnter, state, true};
      return r;
    case 9: r.key = KeyEvent{9, scan::kTab, state, true}; return r;
    case 8:
    case 127:
      r.key = KeyEvent{static_cast<uint8_t>(ctrl ? 127 : 8), scan::kBackspace, state, true};
      return r;
    default: break;
  }
  // The functional keys of the extended keyboard protocol.
  if (code >= 57344) {
    // Indexed by digit, in the order of the keypad's layout: code 57406 is digit 7, with scan code
    // 71.
    static constexpr uint8_t keypadDigits[10] = {82, 79, 80, 81, 75, 76, 77, 71, 72, 73};
    if (code >= 57399 && code <= 57408) {
      r.key = KeyEvent{static_cast<uint8_t>('0' + (code - 57399)), keypadDigits[code - 57399],
                       state, true};
      return r;
    }
    switch (code) {
      case 57358: r.key = special(scan::kCapsLock, false, state); return r;
      case 57359: r.key = special(scan::kScrollLock, false, state); return r;
      case 57360: r.key = special(scan::kNumLock, false, state); return r;
      case 57361: r.key = special(55, true, state); return r;   // Print Screen
      case 57362: r.key = special(69, false, state); return r;  // Pause
      case 57363: r.key = special(scan::kMenu, true, state); return r;
      case 57409: r.key = KeyEvent{'.', scan::kDelete, state, true}; return r;
      case 57410: r.key = KeyEvent{'/', 53, state | kEnhancedKey, true}; return r;
      case 57411: r.key = KeyEvent{'*', 55, state, true}; return r;
      case 57412: r.key = KeyEvent{'-', 74, state, true}; return r;
      case 57413: r.key = KeyEvent{'+', 78, state, true}; return r;
      case 57414: r.key = KeyEvent{13, scan::kEnter, state | kEnhancedKey, true}; return r;
      // The keypad's cursor keys go without kEnhancedKey, which sets them apart from the arrows of
      // letterKey.
      case 57417: r.key = special(scan::kLeft, false, state); return r;
      case 57418: r.key = special(scan::kRight, false, state); return r;
      case 57419: r.key = special(scan::kUp, false, state); return r;
      case 57420: r.key = special(scan::kDown, false, state); return r;
      case 57421: r.key = special(scan::kPageUp, false, state); return r;
      case 57422: r.key = special(scan::kPageDown, false, state); return r;
      case 57423: r.key = special(scan::kHome, false, state); return r;
      case 57424: r.key = special(scan::kEnd, false, state); return r;
      case 57425: r.key = special(scan::kInsert, false, state); return r;
      case 57426: r.key = special(scan::kDelete, false, state); return r;
      case 57427: r.key = special(scan::kCentre, false, state); return r;
      // The modifier keys themselves: their own flag is part of the state.
      case 57441: r.key = special(scan::kLeftShift, false, state | kShiftPressed); return r;
      case 57442: r.key = special(scan::kControl, false, state | kLeftCtrlPressed); return r;
      case 57443: r.key = special(scan::kAlt, false, state | kLeftAltPressed); return r;
      case 57444: r.key = special(scan::kLeftWindows, true, state); return r;
      case 57447: r.key = special(scan::kRightShift, false, state | kShiftPressed); return r;
      case 57448: r.key = special(scan::kControl, true, state | kRightCtrlPressed); return r;
      case 57449: r.key = special(scan::kAlt, true, state | kRightAltPressed); return r;
      case 57450: r.key = special(scan::kRightWindows, true, state); return r;
      default: r.status = DecodeStatus::Ignored; return r;
    }
  }
  // From here typed is the character the key gives, while code stays the unshifted key and
  // supplies the scan code.
  uint32_t typed = code;
  if (state & kShiftPressed) {
    // The terminal's own shifted character comes first, as its layout need not be the US one.
    if (shiftedCode > 0) {
      typed = static_cast<uint32_t>(shiftedCode);
    } else if (code >= 'a' && code <= 'z') {
      typed = code - 32;
    } else if (code < 128) {
      // The shifted character of the same key on the US layout.
      for (uint32_t c = 33; c < 127; ++c) {
        // For Shift+1, code '1' has scan code 2, and the shifted entry with scan code 2 is '!'. A
        // code without a key keeps its own character.
        if (scanTable[c].shifted && scanTable[c].scan == scanTable[code].scan &&
            scanTable[code].scan != 0) {
          typed = c;
          break;
        }
      }
    }
  }
  uint8_t character = typed < 128 ? static_cast<uint8_t>(typed) : unicodeToCp437(typed);
  // Ctrl replaces the character found above: Ctrl+Shift+6 has '^' in typed and gives 30, while
  // Ctrl+1 gives 0.
  if (ctrl) character = controlCharacter(typed);
  uint16_t scanCode = code < 128 ? scanTable[code].scan : 0;
  r.key = KeyEvent{character, scanCode, state, true};
  return r;
}

// Up to 8 parameters of up to 4 sub-parameters each; -1 where absent.
struct Parameters {
  int64_t values[8][4];
  int count = 0;
  Parameters() {
    for (auto& p : values)
      for (auto& v : p) v = -1;
  }
  // An empty field counts as absent, but a written 0 does not. The index must not be negative, and
  // sub must be below 4.
  int64_t get(int index, int sub = 0, int64_t absent = -1) const {
    if (index >= count || values[index][sub] < 0) return absent;
    return values[index][sub];
  }
};

// "97:65;6:3" gives 97 and 65 in values[0], 6 and 3 in values[1], and a count of 2. Digits past
// the eighth parameter or fourth sub-parameter are dropped, and characters other than digits and
// separators are skipped.
Parameters parseParameters(std::string_view text) {
  Parameters p;
  int index = 0;
  int sub = 0;
  bool any = false;
  for (char ch : text) {
    if (ch >= '0' && ch <= '9') {
      if (index < 8 && sub < 4) {
        int64_t& v = p.values[index][sub];
        v = (v < 0 ? 0 : v) * 10 + (ch - '0');
        // The cap stops a long run of digits from overflowing and keeps the value within the int
        // and uint32_t the callers cast to.
        if (v > 0xFFFFFF) v = 0xFFFFFF;
      }
      any = true;
    } else if (ch == ';') {
      ++index;
      sub = 0;
      any = true;
    } else if (ch == ':') {
      ++sub;
      any = true;
    }
  }
  p.count = any ? index + 1 : 0;
  // Keeps get inside the array when the text held more than eight parameters.
  if (p.count > 8) p.count = 8;
  return p;
}

// The keys of "CSI n ~".
bool tildeKey(int64_t number, KeyEvent& key) {
  // Returns false and leaves key alone for a number without a key. Modifiers are added by the
  // caller.
  switch (number) {
    case 1:
    case 7: key = special(scan::kHome, true); return true;
    case 2: key = special(scan::kInsert, true); return true;
    case 3: key = special(scan::kDelete, true); return true;
    case 4:
    case 8: key = special(scan::kEnd, true); return true;
    case 5: key = special(scan::kPageUp, true); return true;
    case 6: key = special(scan::kPageDown, true); return true;
    case 11:
    case 12:
    case 13:
    case 14:
    case 15: key = special(static_cast<uint16_t>(scan::kF1 + (number - 11)), false); return true;
    case 17:
    case 18:
    case 19:
    case 20:
    case 21:
      // The numbers skip 16, so 17 is F6: kF1 + 5 + 0. This needs the scan codes of F1 to F10 to
      // be consecutive.
      key = special(static_cast<uint16_t>(scan::kF1 + 5 + (number - 17)), false);
      return true;
    case 23: key = special(scan::kF11, false); return true;
    case 24: key = special(scan::kF12, false); return true;
    default: return false;
  }
}

// The keys named by a final letter (CSI and SS3 forms).
bool letterKey(char final, KeyEvent& key) {
  // The modifier of a lower-case letter depends on the form it came in, so decodeCsi and decodeSs3
  // add it.
  switch (final) {
    case 'A': key = special(scan::kUp, true); return true;
    case 'B': key = special(scan::kDown, true); return true;
    case 'C': key = special(scan::kRight, true); return true;
    case 'D': key = special(scan::kLeft, true); return true;
    case 'H': key = special(scan::kHome, true); return true;
    case 'F': key = special(scan::kEnd, true); return true;
    case 'E': key = special(scan::kCentre, false); return true;
    case 'P': key = special(scan::kF1, false); return true;
    case 'Q': key = special(scan::kF1 + 1, false); return true;
    case 'R': key = special(scan::kF1 + 2, false); return true;
    case 'S': key = special(scan::kF1 + 3, false); return true;
    case 'Z':
      key = KeyEvent{9, scan::kTab, kShiftPressed, true};
      return true;  // Shift+Tab
    // rxvt: lower-case letters are the Shift (CSI) or Ctrl (SS3) arrows.
    case 'a': key = special(scan::kUp, true); return true;
    case 'b': key = special(scan::kDown, true); return true;
    case 'c': key = special(scan::kRight, true); return true;
    case 'd': key = special(scan::kLeft, true); return true;
    default: return false;
  }
}

void applyState(KeyEvent& key, uint32_t state, int64_t eventType) {
  // Added with OR, so kEnhancedKey and the Shift of Shift+Tab are kept. Event type 3 is a release;
  // other types leave the key down.
  key.controlState |= state;
  if (eventType == 3) key.down = false;
}

DecodeResult ignored(size_t length) {
  return DecodeResult{DecodeStatus::Ignored, length, {}};
}
// The length is 0 because the same bytes must be decoded again once more have arrived.
DecodeResult incomplete() {
  return DecodeResult{DecodeStatus::Incomplete, 0, {}};
}
DecodeResult keyResult(KeyEvent key, size_t length) {
  return DecodeResult{DecodeStatus::Key, length, key};
}

// bytes starts with ESC [.
DecodeResult decodeCsi(std::string_view bytes, bool final) {
  // The Linux console's function keys: ESC [ [ A to E.
  if (bytes.size() >= 3 && bytes[2] == '[') {
    if (bytes.size() < 4) return final ? ignored(3) : incomplete();
    char c = bytes[3];
    if (c >= 'A' && c <= 'E')
      return keyResult(special(static_cast<uint16_t>(scan::kF1 + (c - 'A')), false), 4);
    return ignored(4);
  }
  size_t i = 2;
  while (i < bytes.size()) {
    auto b = static_cast<uint8_t>(bytes[i]);
    if (b >= 0x40 && b <= 0x7E) break;
    // '$' lies below the range of final bytes, so it needs its own test, and it ends a sequence
    // only after a parameter byte.
    if (b == '$' && i > 2) break;                 // rxvt's Shift form of the tilde keys
    // Length i leaves the odd byte for the next call: in ESC [ 1 ESC three bytes go, and the
    // second ESC can start a key.
    if (b < 0x20 || b > 0x7E) return ignored(i);  // broken off by another byte
    // Without a limit, an endless run of parameter bytes would stay Incomplete and hold back the
    // keys behind it.
    if (i >= kMaxSequence) return ignored(i);
    ++i;
  }
  if (i >= bytes.size()) return final ? ignored(bytes.size()) : incomplete();
  size_t length = i + 1;
  char last = bytes[i];
  std::string_view body = bytes.substr(2, i - 2);
  if (!body.empty() && (body[0] == '?' || body[0] == '>' || body[0] == '<' || body[0] == '='))
    return ignored(length);  // replies and private forms, no keys
  Parameters p = parseParameters(body);
  // In "CSI 1 ; 5 : 3 A" the 5 means Ctrl and the 3 a release, so the result is Ctrl+Up let go.
  // Both default to 1, a press without modifiers.
  uint32_t state = modifierState(static_cast<int>(p.get(1, 0, 1)));
  int64_t eventType = p.get(1, 1, 1);
  KeyEvent key;
  switch (last) {
    case '~':
    case '$':
    case '^':
    case '@': {
      int64_t number = p.get(0, 0, 0);
      if (number == 27) {  // CSI 27 ; modifiers ; code ~
        // The code is the third parameter and the modifiers stay the second, so state already
        // holds them: "CSI 27 ; 5 ; 13 ~" is Ctrl+Enter, character 10.
        int64_t code = p.get(2);
        if (code < 0) return ignored(length);
        return codePointKey(static_cast<uint32_t>(code), -1, state, length);
      }
      if (!tildeKey(number, key)) return ignored(length);
      // Here the last byte itself names modifiers, which join those of the parameter: "CSI 3 ^" is
      // Ctrl+Delete.
      if (last == '$') state |= kShiftPressed;
      if (last == '^') state |= kLeftCtrlPressed;
      if (last == '@') state |= kLeftCtrlPressed | kShiftPressed;
      applyState(key, state, eventType);
      return keyResult(key, length);
    }
    case 'u': {
      int64_t code = p.get(0);
      if (code < 0) return ignored(length);
      // "CSI 97 : 65 ; 2 u" is Shift+A: key 97, with 65 as the shifted character the terminal
      // names.
      DecodeResult r = codePointKey(static_cast<uint32_t>(code), p.get(0, 1), state, length);
      if (eventType == 3) r.key.down = false;
      return r;
    }
    default:
      if (!letterKey(last, key)) return ignored(length);
      if (last >= 'a' && last <= 'd') state |= kShiftPressed;
      applyState(key, state, eventType);
      return keyResult(key, length);
  }
}

// bytes starts with ESC O.
DecodeResult decodeSs3(std::string_view bytes, bool final) {
  // Up to four digits may stand before the letter, and the last one gives the modifiers: ESC O 5 P
  // is Ctrl+F1.
  size_t i = 2;
  while (i < bytes.size() && bytes[i] >= '0' && bytes[i] <= '9' && i < 6) ++i;
  if (i >= bytes.size()) {
    if (!final) return incomplete();
    // Alt+O sends the same two bytes that begin an SS3 key, so the choice has to wait for final.
    if (bytes.size() == 2) return keyResult(characterKey('O', kLeftAltPressed), 2);  // Alt+O
    return ignored(bytes.size());
  }
  char last = bytes[i];
  uint32_t state = 0;
  if (i > 2) state = modifierState(bytes[i - 1] - '0');
  KeyEvent key;
  if (last == 'M') {
    key = KeyEvent{13, scan::kEnter, kEnhancedKey, true};  // keypad Enter
  } else if (!letterKey(last, key)) {
    return ignored(i + 1);
  }
  if (last >= 'a' && last <= 'd') state |= kLeftCtrlPressed;
  applyState(key, state, 1);
  return keyResult(key, i + 1);
}

// One character (no escape sequence) at the start of bytes.
DecodeResult decodeCharacter(std::string_view bytes, bool utf8, bool final) {
  // The bytes must not be empty. Every result but Incomplete takes at least one byte, so malformed
  // input cannot stall the caller.
  auto b = static_cast<uint8_t>(bytes[0]);
  if (b < 0x20 || b == 0x7F) return keyResult(controlByteKey(b), 1);
  // Without UTF-8 a byte from 0x80 up is passed on unchanged as the character, with scan code 0.
  if (b < 0x80 || !utf8) return keyResult(characterKey(b), 1);
  // The number of continuation bytes to follow. Bytes 0x80 to 0xC1 cannot start a character and
  // give -1.
  int need = b >= 0xF0 && b <= 0xF4 ? 3 : b >= 0xE0 ? 2 : b >= 0xC2 && b < 0xE0 ? 1 : -1;
  if (need < 0) return keyResult(characterKey('?'), 1);
  // The mask keeps the lead byte's data bits. For C3 A9 need is 1 and the mask 0x1F, which leaves
  // 3; then (3 << 6) | 0x29 is 0xE9.
  char32_t code = b & (0x3F >> need);
  for (int k = 1; k <= need; ++k) {
    if (static_cast<size_t>(k) >= bytes.size())
      return final ? keyResult(characterKey('?'), 1) : incomplete();
    auto c = static_cast<uint8_t>(bytes[static_cast<size_t>(k)]);
    // Takes only the bytes before the wrong one, so E2 41 gives '?' and then 'A'.
    if ((c & 0xC0) != 0x80) return keyResult(characterKey('?'), static_cast<size_t>(k));
    code = (code << 6) | (c & 0x3F);
  }
  return keyResult(KeyEvent{unicodeToCp437(code), 0, 0, true}, static_cast<size_t>(need) + 1);
}

}  // namespace

// The shifted pointer may be null. A character without a key on the US layout gets scan code 0 and
// no Shift.
uint16_t characterScanCode(uint8_t character, bool* shifted) {
  if (character >= 128) {
    if (shifted != nullptr) *shifted = false;
    return 0;
  }
  if (shifted != nullptr) *shifted = scanTable[character].shifted;
  return scanTable[character].scan;
}

DecodeResult decodeKey(std::string_view bytes, bool utf8, bool final) {
  if (bytes.empty()) return DecodeResult{};
  if (static_cast<uint8_t>(bytes[0]) != kEsc) return decodeCharacter(bytes, utf8, final);
  // A lone ESC is either the Esc key or the start of a sequence. ConsoleHost::decodeNext sets
  // final after waiting kEscapeWaitMs in vain, and then it is Esc.
  if (bytes.size() == 1) return final ? keyResult(controlByteKey(kEsc), 1) : incomplete();
  char second = bytes[1];
  if (second == '[') {
    DecodeResult r = decodeCsi(bytes, final);
    // A lone ESC [ that nothing completes is Alt+[.
    if (final && r.status == DecodeStatus::Ignored && bytes.size() == 2)
      return keyResult(characterKey('[', kLeftAltPressed), 2);
    return r;
  }
  if (second == 'O') return decodeSs3(bytes, final);
  // Takes only the first ESC, since the second may start a sequence: ESC ESC [ A gives Esc and
  // then Up.
  if (static_cast<uint8_t>(second) == kEsc) return keyResult(controlByteKey(kEsc), 1);
  // Alt with a key: ESC and the key's own bytes.
  DecodeResult r = decodeCharacter(bytes.substr(1), utf8, final);
  if (r.status == DecodeStatus::Incomplete) return r;
  r.key.controlState |= kLeftAltPressed;
  // Counts the leading ESC, so Alt+a uses two bytes.
  r.length += 1;
  return r;
}

}  // namespace carrier
