// Member tables: every object kind lists its members once, one row per
// member code with the value form (read by MemberRead inside expressions)
// and the statement form (MemberWrite) side by side.
//
// A kind's table is a constexpr array of MemberRow in the kind's own file,
// wrapped in a MemberTable and registered with one line in the kind table
// (objects/kind_table.cpp):
//
//   namespace { constexpr MemberRow kRows[] = {
//     {.code = 0, .name = "left", .read = readLeft, .readOperands = "",
//      .write = writeLeft, .writeOperands = "E"},
//   }; }
//   constexpr MemberTable rectMembers{kRows};
//   static_assert(rectMembers.valid());
//
// Operand layouts use the statement letters of exec/opcodes.h: b a byte read
// and skipped, E an expression, L an argument list (a start byte, and unless
// it is 11, one expression after another, each followed by one byte, until
// that byte is 11), p a 4-byte HandlerPosition, and * a form of the
// member's own that its handler documents (object operands, array ranges,
// record fields). Every handler reads exactly its operands, in that order.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace carrier {

class Runtime;
struct Evaluation;

// The value form: reads its operands and pushes exactly one value.
using MemberReader = void (*)(Runtime& rt, Evaluation& ev, int32_t index);
// The statement form: reads its operands and pushes nothing.
using MemberWriter = void (*)(Runtime& rt, int32_t index);

struct MemberRow {
  uint8_t code = 0;
  const char* name = nullptr;
  MemberReader read = nullptr;  // null: the member has no value form
  const char* readOperands = nullptr;
  MemberWriter write = nullptr;  // null: the member has no statement form
  const char* writeOperands = nullptr;
};

// The rows of one kind, indexed by member code.
class MemberTable {
 public:
  template <size_t N>
  constexpr explicit MemberTable(const MemberRow (&rows)[N]) : rows_(rows), count_(N) {
    static_assert(N < 255, "a member code is one byte");
    for (size_t k = 0; k < N; ++k) index_[rows[k].code] = static_cast<uint8_t>(k + 1);
  }

  // The row of a member code, or null when the kind has no such member.
  constexpr const MemberRow* find(uint8_t code) const {
    return index_[code] == 0 ? nullptr : &rows_[index_[code] - 1];
  }
  constexpr size_t size() const { return count_; }
  constexpr const MemberRow& row(size_t k) const { return rows_[k]; }

  // No code twice, every row named, and each form with a layout exactly
  // when it has a handler.
  constexpr bool valid() const {
    for (size_t k = 0; k < count_; ++k) {
      const MemberRow& r = rows_[k];
      if (r.name == nullptr || find(r.code) != &r) return false;
      if ((r.read == nullptr) != (r.readOperands == nullptr)) return false;
      if ((r.write == nullptr) != (r.writeOperands == nullptr)) return false;
    }
    return true;
  }

 private:
  const MemberRow* rows_;
  size_t count_;
  std::array<uint8_t, 256> index_{};  // row number + 1 by member code, 0 for none
};

}  // namespace carrier
