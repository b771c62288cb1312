// The two record kinds that programs fill and hand to external library
// functions by address: rectangle records (KindRect) and notify-icon
// records (KindNotifyIconData), 51 of each, in the Win32 layouts.
#pragma once

#include <cstdint>

#include "core/member_table.h"

namespace carrier {

class Runtime;

// The Win32 RECT layout: 16 bytes.
struct RectRecord {
  int32_t left = 0;
  int32_t top = 0;
  int32_t right = 0;
  int32_t bottom = 0;
};
static_assert(sizeof(RectRecord) == 16);

// The 88-byte Win32 NOTIFYICONDATA layout.
struct NotifyIconRecord {
  static constexpr int32_t kSize = 88;
  static constexpr int kTipBytes = 64;  // 63 characters and the terminating zero
  int32_t size = 0;
  int32_t window = 0;
  int32_t identifier = 0;
  int32_t flags = 0;
  int32_t callbackMessage = 0;
  int32_t icon = 0;
  char tip[kTipBytes] = {};
};
static_assert(sizeof(NotifyIconRecord) == NotifyIconRecord::kSize);

// Record k of each kind; k outside 0..50 raises the list index error.
RectRecord& rectRecord(Runtime& rt, int32_t index);
NotifyIconRecord& notifyIconRecord(Runtime& rt, int32_t index);

// The program-visible address of record k, for external calls.
int32_t rectRecordAddress(Runtime& rt, int32_t index);
int32_t notifyIconRecordAddress(Runtime& rt, int32_t index);

extern const MemberTable rectMembers;
extern const MemberTable notifyIconMembers;

}  // namespace carrier
