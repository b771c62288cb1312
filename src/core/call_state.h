// The state of the call machinery that the Runtime holds: the ArgumentSlots,
// the ReturnStack, the FunctionResult and the variable-argument arrays. The
// call protocol that works on it is in exec/calls.h.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace carrier {

inline constexpr int kSlotsPerArea = 11;     // ParameterSlots in one call area
inline constexpr int kInitialSlots = 50;     // slots of each store at start-up
inline constexpr int kSlotGrowth = 12;       // slots added when a new area is needed
inline constexpr int kVarArgCapacity = 255;  // VarArg entries 1..255

// CallDepth beyond which a call raises the stack-overflow error. Each level
// is one nested executor run; the native stack guard normally stops runaway
// recursion long before this. The limit also bounds the slot stores when
// bodies end without a return and leave CallDepth raised.
inline constexpr int32_t kMaxCallDepth = 100000;

// Argument kind codes: the first byte of an argument item and the kind of an
// ArgumentDescriptor.
inline constexpr uint8_t kArgVariant = 9;      // reference to a variant cell
inline constexpr uint8_t kArgFirstArray = 13;  // 13..22: array of ValueType kind - 13
inline constexpr uint8_t kArgLastArray = 22;
inline constexpr uint8_t kArgRecord = 29;               // reference to a record
inline constexpr uint8_t kArgFirstObject = 30;          // 30 and above: ObjectKind
inline constexpr uint16_t kPassedOnReference = 0xFFFF;  // index of a passed-on reference

// The kind and index of a reference argument.
struct ArgumentDescriptor {
  uint8_t kind = 0;
  uint16_t index = 0;
};

// The three slot stores: numbers, strings and descriptors, 11 slots per area.
// Slot j of area c is entry 11c + j of each store; a slot number above 10
// reaches into the next area, a negative area lies before the stores.
// Reads outside a numeric or descriptor store give zero; writes there extend
// it (writes before the start do nothing). The string store is a list:
// any access outside it raises the list index error.
class ArgumentSlots {
 public:
  ArgumentSlots();

  double number(int64_t area, int64_t slot) const {
    int64_t at = entry(area, slot);
    return at >= 0 && at < static_cast<int64_t>(numbers_.size()) ? numbers_[at] : 0.0;
  }
  ArgumentDescriptor descriptor(int64_t area, int64_t slot) const {
    int64_t at = entry(area, slot);
    return at >= 0 && at < static_cast<int64_t>(descriptors_.size()) ? descriptors_[at]
                                                                     : ArgumentDescriptor{};
  }
  const std::string& text(int64_t area, int64_t slot) const;

  void setNumber(int64_t area, int64_t slot, double value);
  void setDescriptor(int64_t area, int64_t slot, ArgumentDescriptor value);
  void setText(int64_t area, int64_t slot, const std::string& value);
  // Moves the value in; value receives the slot's old text (its buffer is
  // reused by the caller).
  void swapText(int64_t area, int64_t slot, std::string& value);

  // Makes area `depth` exist before code at that depth can call: each store
  // that is too short is grown once by 12 slots.
  void growFor(int32_t depth) {
    int64_t needed = (static_cast<int64_t>(depth) + 1) * kSlotsPerArea;
    if (static_cast<int64_t>(numbers_.size()) < needed ||
        static_cast<int64_t>(strings_.size()) < needed) [[unlikely]]
      grow(needed);
  }

  size_t numberSlots() const { return numbers_.size(); }
  size_t textSlots() const { return strings_.size(); }
  size_t descriptorSlots() const { return descriptors_.size(); }

 private:
  static int64_t entry(int64_t area, int64_t slot) { return area * kSlotsPerArea + slot; }
  void grow(int64_t needed);
  std::string& textEntry(int64_t area, int64_t slot);

  std::vector<double> numbers_;
  std::vector<std::string> strings_;
  std::vector<ArgumentDescriptor> descriptors_;
};

// The value a function body sets with OpSetResult.
struct FunctionResult {
  uint8_t kind = 0;  // 1: the string half is the value
  std::string text;
  double number = 0;
};

// An argument read but not yet written: the items of a call are collected
// first and written into the call area when the call opens, so that a call
// inside another call's arguments cannot overwrite the outer call's slots.
struct PendingArgument {
  enum class Target : uint8_t { Number, Text, Descriptor, VarBegin, VarNumber, VarText };
  Target target = Target::Number;
  uint8_t slot = 0;
  double number = 0;
  std::string text;
  ArgumentDescriptor descriptor;
};

struct CallState {
  ArgumentSlots slots;               // the ArgumentSlots of every call area
  std::vector<int32_t> returnStack;  // ReturnStack: one position per open call
  FunctionResult result;             // FunctionResult

  // VarArgNumbers and VarArgStrings, entries 1..255 (entry 0 unused), and
  // their counts; filled by the variable-argument calls.
  std::array<double, kVarArgCapacity + 1> varArgNumbers{};
  std::array<std::string, kVarArgCapacity + 1> varArgStrings;
  int32_t varArgNumberCount = 0;
  int32_t varArgStringCount = 0;

  // Scratch stacks reused by every call so that the call path allocates
  // nothing once warm: collected argument items and saved result strings.
  // Entries above the top keep their buffers for reuse.
  std::vector<PendingArgument> pending;
  size_t pendingTop = 0;
  std::vector<std::string> savedTexts;
  size_t savedTop = 0;
};

}  // namespace carrier
