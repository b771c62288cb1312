// One operand form, written once, read in both directions. Every statement,
// token and function form is a short routine over these primitives; the
// disassembler runs it over payload bytes (each primitive reads bytes and
// prints their text), the assembler over text (each primitive parses text
// and writes the bytes). Because both tools run the same routine, the text
// the disassembler prints always assembles back to the bytes it read.
#pragma once

#include <cstdint>

namespace carrier::tools {

// The marker byte that means "absent" or "end of list".
inline constexpr uint8_t kAbsent = 11;
// The marker byte the assembler writes for "present" unless told otherwise.
inline constexpr uint8_t kPresent = 0;
// The byte after a call that opens a post-call block.
inline constexpr uint8_t kPostCallBlock = 33;
// Expressions nest at most this deep in both tools (real programs nest a
// few levels); deeper payload bytes are shown raw, deeper text is an error.
inline constexpr int kMaxNesting = 400;

class FormIo {
 public:
  virtual ~FormIo() = default;

  // Each primitive moves over one operand and returns its value.
  virtual uint8_t byte() = 0;        // b: one byte
  virtual uint16_t word() = 0;       // w: 16 bits, unsigned
  virtual int16_t shortValue() = 0;  // 16 bits, signed
  virtual int32_t integer() = 0;     // i: 32 bits, signed
  virtual void distance() = 0;       // d: a relative jump distance (a label in text)
  virtual void position() = 0;       // p: an absolute code position (a label in text)
  virtual void single() = 0;         // an IEEE single
  virtual void real() = 0;           // an IEEE double
  virtual void countedText() = 0;    // a 16-bit length and that many bytes
  virtual void expression() = 0;     // E: tokens up to the end token 11
  virtual uint8_t marker() = 0;      // m: 11 absent, anything else present
  virtual void list() = 0;           // L: m E m E ... closed by the marker 11
  virtual void subscripts() = 0;     // S: count n, then n expressions (one when n is 0)
  virtual void countedList() = 0;    // count n, then exactly n expressions
  // After a call: a byte 33 opens a post-call block of statements.
  virtual void postCall() = 0;
  // A form the tables cannot describe yet. Disassembly gives up on the
  // statement (its bytes are shown raw); assembly takes what follows as
  // written (raw directives).
  virtual void unknownForm(const char* what) = 0;
};

}  // namespace carrier::tools
