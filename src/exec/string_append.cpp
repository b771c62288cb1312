#include "exec/string_append.h"

#include <cstring>
#include <string>

#include "core/runtime.h"
#include "core/stores.h"
#include "core/tokens.h"
#include "core/work_budget.h"

namespace carrier {
namespace {

// The 16-bit variable number at bytes.
int16_t variableAt(const uint8_t* bytes) {
  int16_t number;
  std::memcpy(&number, bytes, 2);
  return number;
}

// The frame of the current call level when it exists already.
ScalarStores* existingFrame(Runtime& rt) {
  int32_t depth = rt.callDepth;
  auto& frames = rt.stores.callFrames;
  if (depth <= 0 || static_cast<size_t>(depth) > frames.size()) return nullptr;
  return frames[static_cast<size_t>(depth) - 1].get();
}

// The existing string that a variable operand token names, or null.
const std::string* stringVariable(Runtime& rt, uint8_t token, int16_t number) {
  ScalarStores* scope = token == TokVariable ? &rt.stores.globals : existingFrame(rt);
  if (scope == nullptr || number < 0 || static_cast<size_t>(number) >= scope->strings.size())
    return nullptr;
  return &scope->strings[static_cast<size_t>(number)];
}

}  // namespace

bool appendInPlace(Runtime& rt, ScalarStores& scope, uint8_t selfToken, int32_t variable) {
  CodeStream& code = rt.code;
  CodePosition at = code.position();
  // self: token, type, w; then T of at least 4 bytes; then TokAdd, TokEnd.
  if (at < 0 || code.size() - at < 10) return false;
  const uint8_t* p = code.data() + at;
  if (p[0] != selfToken || p[1] != TypeString || variableAt(p + 2) != variable) return false;
  if (variable < 0 || static_cast<size_t>(variable) >= scope.strings.size()) return false;
  const uint8_t* t = p + 4;
  const int64_t room = code.size() - (at + 4);
  const char* tail = nullptr;
  size_t tailLength = 0;
  int64_t used = 0;
  const std::string* other = nullptr;
  if ((t[0] == TokVariable || t[0] == TokLocal) && t[1] == TypeString) {
    other = stringVariable(rt, t[0], variableAt(t + 2));
    if (other == nullptr) return false;
    used = 4;
  } else if (t[0] == TokLiteral && t[1] == 0) {
    uint16_t length;
    std::memcpy(&length, t + 2, 2);
    used = 4 + int64_t{length};
    if (used + 2 > room) return false;
    tail = reinterpret_cast<const char*>(t + 4);
    tailLength = length;
  } else {
    return false;
  }
  if (used + 2 > room || t[used] != TokAdd || t[used + 1] != TokEnd) return false;
  std::string& target = scope.strings[static_cast<size_t>(variable)];
  if (other != nullptr) tailLength = other->size();
  // Past the limit the general path raises the out-of-memory error itself.
  if (static_cast<int64_t>(target.size() + tailLength) > builtTextLimit(rt.stores.budget))
    return false;
  chargeWork(rt, static_cast<int64_t>(tailLength));
  if (other != nullptr)
    target.append(*other);  // also right when other is the target itself
  else
    target.append(tail, tailLength);
  code.seek(at + 4 + used + 2);
  rt.scratch.number = 0;
  rt.scratch.text.clear();
  return true;
}

}  // namespace carrier
