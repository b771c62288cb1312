#include "core/call_state.h"

#include "support/errors.h"

namespace carrier {

ArgumentSlots::ArgumentSlots()
    : numbers_(kInitialSlots, 0.0), strings_(kInitialSlots), descriptors_(kInitialSlots) {}

const std::string& ArgumentSlots::text(int64_t area, int64_t slot) const {
  int64_t at = entry(area, slot);
  if (at < 0 || at >= static_cast<int64_t>(strings_.size())) errors::listIndex(at);
  return strings_[at];
}

std::string& ArgumentSlots::textEntry(int64_t area, int64_t slot) {
  int64_t at = entry(area, slot);
  if (at < 0 || at >= static_cast<int64_t>(strings_.size())) errors::listIndex(at);
  return strings_[at];
}

void ArgumentSlots::setText(int64_t area, int64_t slot, const std::string& value) {
  textEntry(area, slot) = value;
}

void ArgumentSlots::swapText(int64_t area, int64_t slot, std::string& value) {
  textEntry(area, slot).swap(value);
}

// A write beyond the end of a memory stream extends it (the gap reads as
// zero); a write before its start writes nothing.
void ArgumentSlots::setNumber(int64_t area, int64_t slot, double value) {
  int64_t at = entry(area, slot);
  if (at < 0) return;
  if (at >= static_cast<int64_t>(numbers_.size())) numbers_.resize(at + 1, 0.0);
  numbers_[at] = value;
}

void ArgumentSlots::setDescriptor(int64_t area, int64_t slot, ArgumentDescriptor value) {
  int64_t at = entry(area, slot);
  if (at < 0) return;
  if (at >= static_cast<int64_t>(descriptors_.size())) descriptors_.resize(at + 1);
  descriptors_[at] = value;
}

void ArgumentSlots::grow(int64_t needed) {
  // The numeric store decides for itself and the descriptors; the string
  // store decides for itself.
  if (static_cast<int64_t>(numbers_.size()) < needed) {
    numbers_.resize(numbers_.size() + kSlotGrowth, 0.0);
    descriptors_.resize(descriptors_.size() + kSlotGrowth);
  }
  if (static_cast<int64_t>(strings_.size()) < needed)
    strings_.resize(strings_.size() + kSlotGrowth);
}

}  // namespace carrier
