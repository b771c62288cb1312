// The translated form of the byte code: blocks of fixed-size, typed
// instructions, made the first time the executor reaches a position and
// kept by entry position. The form is plain data (no closures), so that
// another tier can compile from it.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "core/code_stream.h"
#include "exec/dispatch.h"

namespace carrier {

class Runtime;
struct Block;

// The operations of a translated numeric expression. They work on a stack
// of doubles whose depth the translator knows at every step, so no
// operation tests a kind or a count.
enum class ExprCode : uint8_t {
  Constant,      // push number
  Global,        // push global scalar: type, offset
  GlobalDouble,  // ... of the two common types
  GlobalLong,
  Local,  // push local scalar of the current CallFrame: type, offset
  LocalDouble,
  LocalLong,
  Parameter,  // push numeric argument: form (aux), slot (offset)
  Subscript,  // the top is a subscript: truncate it (raising out of 32 bits)
  Element,    // pop aux subscripts, push element of array of type
  Position,   // pop aux subscripts, push the element's position in its store
  Add,        // the top two entries combined ...
  Subtract,
  Multiply,
  Binary,       // ... by the operator token aux
  Compare,      // comparison token aux: -1 or 0
  AddConstant,  // top + number, top - number, top * number
  SubtractConstant,
  MultiplyConstant,
  CompareConstant,  // comparison token aux of top and number
  AddOperand,       // top + operand, top - operand, top * operand: the right
  SubtractOperand,  // operand is a load the operation makes itself
  MultiplyOperand,
  CompareOperand,
  BinaryOperand,
  Element1,   // the element at one subscript read from the operand
  Position1,  // its position, as Position
  Not,        // complement of the rounded top
  Negate,     // minus the top
  End,        // the value is the top
  EndPair,    // the value is the top, the entry below it a position
};

// Where the operand of a fused operation comes from.
enum class OperandSource : uint8_t {
  None,
  Constant,      // number
  GlobalDouble,  // at sourceOffset
  GlobalLong,
  LocalDouble,
  LocalLong,
};

// One operation of an expression.
struct ExprOp {
  ExprCode code = ExprCode::End;
  uint8_t type = 0;  // ValueType of a load
  uint8_t aux = 0;   // token, parameter form or subscript count
  // Whether a subscript of this operation's own expression was read before
  // it: an error raised here then leaves that subscript in ScratchResult,
  // as the byte interpreter does, else 0.
  bool keepsScratch = false;
  int32_t array = 0;     // array number of an element
  int64_t offset = 0;    // byte offset of a scalar, or argument slot
  double number = 0;     // the constant
  CodePosition end = 0;  // the cursor after the token, where an error leaves it
  // The operand of a fused operation: its load, and where its own error
  // (a local at depth 0) leaves the cursor and ScratchResult.
  OperandSource source = OperandSource::None;
  bool sourceKeepsScratch = false;
  int64_t sourceOffset = 0;
  CodePosition sourceEnd = 0;
};

// The instructions of a block.
enum class InstrCode : uint8_t {
  Fallback,       // run the statement at `at` with the byte interpreter
  AssignGlobal,   // numeric global (type, offset) = expression
  AssignLocal,    // numeric local (type, offset) = expression
  AssignElement,  // numeric element (type, array, aux subscripts) = expression
  Jump,           // go to target
  JumpIfFalse,    // go to target when the expression is 0 or NaN
  CountLoopNext,  // step the innermost counting loop; target repeats the body
  Exit,           // go on at target (the block ends here)
};

// One instruction: one statement of the byte code, kept with the byte
// position it came from.
struct Instr {
  InstrCode code = InstrCode::Fallback;
  uint8_t type = 0;
  uint8_t aux = 0;
  uint32_t expr = 0;  // first operation of the expression in the block's ops
  int32_t array = 0;
  int64_t offset = 0;
  CodePosition at = 0;      // the statement's first byte (its opcode)
  CodePosition next = -1;   // the byte after the statement (-1: not known)
  CodePosition target = 0;  // where a jump goes
  // The block last reached through this instruction's exit, and the
  // position it was reached at (an inline cache; blocks are all dropped
  // together, so a link never outlives its target).
  mutable Block* link = nullptr;
  mutable CodePosition linkAt = -1;
  // A fall-back's handler from the dispatch tables (null: the row has
  // none); its aux is the length of its code (1, or 2 with a subcode) and
  // its type 1 when the run ends after it.
  StatementHandler handler = nullptr;
  // The expression is one load, or a load and one fused operation: the
  // runner evaluates it in place.
  bool quick = false;
};

// A block: the instructions translated from one entry position.
struct Block {
  CodePosition entry = 0;
  std::vector<Instr> instrs;
  std::vector<ExprOp> ops;
  int32_t pins = 0;      // runs executing it now
  bool retired = false;  // dropped from the cache while still running
};

// The blocks of one Runtime by entry position, in a table made lazily,
// page by page. A change of the code bytes drops every block; a block
// still running is freed when its last run leaves it.
class BlockCache {
 public:
  BlockCache();
  ~BlockCache();
  BlockCache(const BlockCache&) = delete;
  BlockCache& operator=(const BlockCache&) = delete;

  // The block that starts at position (0 <= position < size - 1),
  // translated now if there is none.
  Block& at(Runtime& rt, CodePosition position) {
    if (version_ != codeVersion(rt)) [[unlikely]]
      dropAll(rt);
    uint64_t page = static_cast<uint64_t>(position) >> kPageBits;
    if (page < pages_.size() && pages_[page] != nullptr) [[likely]] {
      Block* found = (*pages_[page])[position & kPageMask];
      if (found != nullptr) [[likely]]
        return *found;
    }
    return translateAt(rt, position);
  }

  // Whether the code bytes changed since the blocks were made.
  bool stale(const Runtime& rt) const { return version_ != codeVersion(rt); }

  // A run enters or leaves a block.
  static void pin(Block& block) { ++block.pins; }
  void unpin(Block& block) {
    if (--block.pins == 0 && block.retired) release(block);
  }

  // Blocks made so far (for tests).
  int64_t translated() const { return translated_; }

 private:
  static constexpr int kPageBits = 12;
  static constexpr CodePosition kPageMask = (CodePosition{1} << kPageBits) - 1;
  using Page = std::array<Block*, size_t{1} << kPageBits>;

  static uint64_t codeVersion(const Runtime& rt);
  Block& translateAt(Runtime& rt, CodePosition position);
  void dropAll(Runtime& rt);
  void release(Block& block);

  std::vector<std::unique_ptr<Page>> pages_;
  std::vector<std::unique_ptr<Block>> blocks_;   // the live blocks
  std::vector<std::unique_ptr<Block>> retired_;  // dropped, still running
  uint64_t version_ = 0;
  int64_t translated_ = 0;
};

// Translates the run of statements that starts at position (inside the
// payload, with at least one byte after it) into a block.
std::unique_ptr<Block> translateBlock(Runtime& rt, CodePosition position);

}  // namespace carrier
