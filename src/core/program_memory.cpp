#include "core/program_memory.h"

#include <string>
#include <vector>

#include "core/record_state.h"
#include "core/runtime.h"
#include "core/stores.h"

namespace carrier {
namespace {

// The range [address, address + count) inside [start, start + size).
bool inside(uint64_t address, uint64_t count, const void* start, uint64_t size) {
  if (start == nullptr) return false;
  uint64_t from = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(start));
  return address >= from && count <= size && address - from <= size - count;
}

bool inStrings(const std::vector<std::string>& strings, uint64_t address, uint64_t count) {
  for (const std::string& text : strings)
    if (inside(address, count, text.data(), text.size())) return true;
  return false;
}

// A fixed-length string's text and the room reserved behind it.
bool inFixString(const TFixString& fixed, uint64_t address, uint64_t count) {
  return inside(address, count, fixed.text.data(), fixed.text.capacity());
}

bool inScope(const ScalarStores& scope, uint64_t address, uint64_t count) {
  if (inStrings(scope.strings, address, count)) return true;
  for (const TFixString& fixed : scope.fixStrings)
    if (inFixString(fixed, address, count)) return true;
  return false;
}

}  // namespace

bool storesHold(const Runtime& rt, uint64_t address, uint64_t count) {
  const Stores& stores = rt.stores;
  if (inScope(stores.globals, address, count)) return true;
  for (const auto& frame : stores.callFrames)
    if (frame && inScope(*frame, address, count)) return true;
  if (inStrings(stores.elements.strings, address, count)) return true;
  for (int64_t k = 0; k < stores.elements.fixStrings.size(); ++k)
    if (const TFixString* fixed = stores.elements.fixStrings.at(k);
        fixed && inFixString(*fixed, address, count))
      return true;
  for (const TStructs& instance : rt.records.instances)
    if (inside(address, count, instance.bytes.data(), static_cast<uint64_t>(instance.bytes.size())))
      return true;
  return false;
}

}  // namespace carrier
