/*
 * Resolves cursor numbers to handles, and to the stock shapes they show. Numbers registered by the
 * program take precedence over stock ones. A stock handle's payload is its own number, which lets
 * shapeOf trace a registered handle back to a shape.
 */
#include "objects/cursor_table.h"

#include "core/runtime.h"
#include "objects/form_events.h"
#include "platform/cursors.h"
#include "platform/handles.h"

namespace carrier {
namespace {

uintptr_t stockPayload(int32_t number) {
  // Widening through uint32_t avoids sign extension: -2 is stored as 0xFFFFFFFE, which shapeOf
  // casts back to -2.
  return static_cast<uintptr_t>(static_cast<uint32_t>(number));
}

}  // namespace

int32_t stockCursorHandle(Runtime& rt, int32_t stockNumber) {
  // Tested first because handleOf would turn an unknown number into 0, the default cursor.
  if (!isStockCursor(stockNumber)) return 0;
  return cursorTable(rt).handleOf(rt, stockNumber);
}

int32_t CursorTable::handleOf(Runtime& rt, int32_t number) {
  if (auto found = registered_.find(number); found != registered_.end()) return found->second;
  if (!isStockCursor(number)) number = 0;
  auto [it, added] = stock_.emplace(number, 0);
  // A cached handle that no longer looks up as a cursor is replaced.
  if (added || rt.handles.lookup(it->second, HandleType::Cursor) == std::nullopt)
    it->second = rt.handles.allocate(HandleType::Cursor, stockPayload(number));
  return it->second;
}

void CursorTable::setHandle(int32_t number, int32_t handle) {
  if (handle == 0)
    registered_.erase(number);
  else
    registered_[number] = handle;
}

int32_t CursorTable::shapeOf(Runtime& rt, int32_t number) {
  auto found = registered_.find(number);
  if (found == registered_.end()) return isStockCursor(number) ? number : 0;
  std::optional<uintptr_t> payload = rt.handles.lookup(found->second, HandleType::Cursor);
  if (!payload) return 0;
  auto stock = static_cast<int32_t>(static_cast<uint32_t>(*payload));
  return isStockCursor(stock) ? stock : 0;
}

CursorTable& cursorTable(Runtime& rt) {
  return formHost(rt).cursors;
}

}  // namespace carrier
