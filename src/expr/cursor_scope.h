// CursorScope: the evaluator's cursor, kept in a local pointer while the
// evaluator decodes on its own and published to the CodeStream's shared
// cursor whenever anything else may read it.
#pragma once

#include <cstdint>

#include "core/code_stream.h"

namespace carrier {

// Holds the cursor of one evaluation as a pointer into the payload. The
// shared cursor is brought up to date in one step:
// - before a call out (a handler reads its operands through the CodeStream,
//   and may raise), after which the pointer is reloaded from it;
// - when the scope ends, normally or by an error raised in the evaluator
//   itself, so a caller that catches the error finds the cursor just past
//   the token that raised.
// While a call out runs the shared cursor belongs to the callee: an error
// it raises leaves the cursor where the callee had it.
class CursorScope {
 public:
  explicit CursorScope(CodeStream& code) : code_(code) { owned_ = load(); }
  ~CursorScope() {
    if (owned_) publish();
  }
  CursorScope(const CursorScope&) = delete;
  CursorScope& operator=(const CursorScope&) = delete;

  // Whether the pointer holds the cursor. False when the shared cursor lies
  // outside the payload (at the start or after a call out): nothing more
  // can be read, the pointer rests at the end so the decoding loop stops,
  // and the shared cursor is left as it is.
  bool owned() const { return owned_; }
  // The end of the payload; the zero padding behind it makes fixed-size
  // reads that start before it safe.
  const uint8_t* end() const { return code_.data() + code_.size(); }

  // Runs `callee` with the shared cursor up to date, then takes the cursor
  // back; returns false when the callee left it outside the payload.
  template <typename Callee>
  bool callOut(Callee&& callee) {
    publish();
    owned_ = false;
    callee();
    owned_ = load();
    return owned_;
  }

  // The cursor, at the end while not owned().
  const uint8_t* p = nullptr;

 private:
  void publish() { code_.seek(p - code_.data()); }
  bool load() {
    CodePosition at = code_.position();
    if (at < 0 || at > code_.size()) [[unlikely]] {
      p = end();
      return false;
    }
    p = code_.data() + at;
    return true;
  }

  CodeStream& code_;
  bool owned_ = false;
};

}  // namespace carrier
