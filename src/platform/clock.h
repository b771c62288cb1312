// The system clocks as the engine sees them: a millisecond tick count since
// the system started, a fine-grained counter for seeding, and dates and
// times of day.
#pragma once

#include <cstdint>
#include <ctime>

namespace carrier {

// Milliseconds since the system started, from the monotonic clock; wraps
// after 2^32 ms like the Windows tick count.
uint32_t tickCount();

// Nanoseconds of the monotonic clock: a value that differs between two
// closely spaced calls, for seeding.
uint64_t fineCounter();

// A broken-down local date and time.
struct LocalDateTime {
  int year = 0;
  int month = 0;  // 1..12
  int day = 0;    // 1..31
  int hour = 0;   // 0..23
  int minute = 0;
  int second = 0;
};

LocalDateTime localNow();

// A time in seconds since 1970 UTC broken down in local time (local) or UTC
// into when; false when the system cannot break it down.
bool brokenDownTime(time_t seconds, bool local, std::tm& when);

}  // namespace carrier
