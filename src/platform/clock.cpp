/*
 * Reads the monotonic clock for ticks and seeding, which setting the wall clock does not jump, and
 * the wall clock for dates.
 */
#include "platform/clock.h"

#include <ctime>

namespace carrier {

namespace {
timespec monotonicNow() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return now;
}
}  // namespace

uint32_t tickCount() {
  timespec now = monotonicNow();
  uint64_t ms =
      static_cast<uint64_t>(now.tv_sec) * 1000u + static_cast<uint64_t>(now.tv_nsec) / 1000000u;
  // The cast keeps the low 32 bits: 4294967 s and 296 ms make 4294967296, which comes out as 0.
  return static_cast<uint32_t>(ms);
}

uint64_t fineCounter() {
  timespec now = monotonicNow();
  return static_cast<uint64_t>(now.tv_sec) * 1000000000u + static_cast<uint64_t>(now.tv_nsec);
}

LocalDateTime localNow() {
  time_t seconds = time(nullptr);
  tm parts{};
  localtime_r(&seconds, &parts);
  LocalDateTime now;
  // The C library counts years from 1900 and months from 0, so 124 and 0 become 2024 and 1.
  now.year = parts.tm_year + 1900;
  now.month = parts.tm_mon + 1;
  now.day = parts.tm_mday;
  now.hour = parts.tm_hour;
  now.minute = parts.tm_min;
  now.second = parts.tm_sec;
  return now;
}

bool brokenDownTime(time_t seconds, bool local, std::tm& when) {
  return (local ? localtime_r(&seconds, &when) : gmtime_r(&seconds, &when)) != nullptr;
}

}  // namespace carrier
