/*
 * Emulates the PC speaker control port and channel 2 of the interval timer. Nothing ticks in the
 * background: reads work the count out from the monotonic time elapsed since the last reload.
 * Writes to the control port choose how count bytes are paired, so that write comes before the
 * count itself. A finished count or a speaker write ends in update(), which turns the register
 * state into tone calls.
 */
#include "platform/ports.h"

#include <time.h>

#include "support/errors.h"

namespace carrier {
namespace {

uint64_t nowNanoseconds() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<uint64_t>(t.tv_sec) * 1000000000ull + static_cast<uint64_t>(t.tv_nsec);
}

// Access modes of a timer control byte (bits 4 and 5).
constexpr uint8_t kLatch = 0, kLowOnly = 1, kHighOnly = 2, kLowThenHigh = 3;

uint8_t accessMode(uint8_t control) {
  return (control >> 4) & 3;
}

}  // namespace

uint16_t PortSpace::currentCount() const {
  // Channel 2 counts down from its reload value at the timer's clock (by
  // two in the square-wave modes), reloading when it reaches zero.
  uint64_t ticks = (nowNanoseconds() - loadedAt_) * 1193182ull / 1000000000ull;
  uint32_t period = divisor();
  uint8_t mode = (control_ >> 1) & 7;
  if (mode == 3 || mode == 7) ticks *= 2;
  // The result runs from period down to 1. With period 1000 and 2300 ticks elapsed it is 1000 -
  // 300 = 700; the doubling in mode 3 makes that 4600 ticks and 400.
  return static_cast<uint16_t>(period - ticks % period);
}

uint8_t PortSpace::inByte(uint16_t port) {
  switch (port) {
    case kSpeakerControl: {
      // Bit 4 toggles with the memory refresh, bit 5 is channel 2's output.
      uint64_t now = nowNanoseconds();
      uint8_t value = speakerControl_ & 0x0F;
      if ((now / 15085) & 1) value |= 0x10;
      if ((speakerControl_ & 1) && currentCount() > divisor() / 2) value |= 0x20;
      return value;
    }
    case kTimerChannel2: {
      // In low-then-high mode the latch outlives the low read, so both halves come from one count;
      // unlatched, each read samples the moving count.
      uint16_t count = haveLatch_ ? latched_ : currentCount();
      uint8_t mode = accessMode(control_);
      uint8_t value;
      if (mode == kHighOnly || (mode == kLowThenHigh && readHigh_)) {
        value = static_cast<uint8_t>(count >> 8);
        readHigh_ = false;
        haveLatch_ = false;
      } else {
        value = static_cast<uint8_t>(count);
        if (mode == kLowThenHigh)
          readHigh_ = true;
        else
          haveLatch_ = false;
      }
      return value;
    }
    case kTimerControl: return 0xFF;  // the control port cannot be read
    default: errors::privileged();
  }
}

uint16_t PortSpace::inWord(uint16_t port) {
  if (!emulated(port)) errors::privileged();
  auto next = static_cast<uint16_t>(port + 1);
  uint8_t low = inByte(port);
  uint8_t high = emulated(next) ? inByte(next) : 0xFF;  // nothing answers there
  return static_cast<uint16_t>(low | (high << 8));
}

void PortSpace::outByte(uint16_t port, uint8_t value) {
  switch (port) {
    case kSpeakerControl:
      speakerControl_ = value & 0x0F;
      update();
      return;
    case kTimerControl: {
      // For example, 0xB6 selects channel 2, low-then-high access and mode 3.
      if ((value >> 6) != 2) return;  // channels 0 and 1 belong to the system
      if (accessMode(value) == kLatch) {
        latched_ = currentCount();
        haveLatch_ = true;
        readHigh_ = accessMode(control_) == kLowThenHigh ? false : readHigh_;
        return;
      }
      // Drops any half-finished byte pair; reload_ stays until a new count is written.
      control_ = value;
      expectHigh_ = false;
      readHigh_ = false;
      haveLatch_ = false;
      return;
    }
    case kTimerChannel2: {
      uint8_t mode = accessMode(control_);
      if (mode == kLowOnly) {
        reload_ = value;
      } else if (mode == kHighOnly) {
        reload_ = static_cast<uint16_t>(value << 8);
      } else if (!expectHigh_) {
        pendingLow_ = value;
        expectHigh_ = true;
        return;  // the count takes effect with its high byte
      } else {
        // Low 0xA9 then high 0x04 gives 0x04A9 = 1193, about 1000 Hz at 1193182 ticks a second.
        reload_ = static_cast<uint16_t>(pendingLow_ | (value << 8));
        expectHigh_ = false;
      }
      loadedAt_ = nowNanoseconds();
      update();
      return;
    }
    default: errors::privileged();
  }
}

// The high byte goes to the next port, not to the same one again, and is dropped when that port is
// not emulated.
void PortSpace::outWord(uint16_t port, uint16_t value) {
  if (!emulated(port)) errors::privileged();
  auto next = static_cast<uint16_t>(port + 1);
  outByte(port, static_cast<uint8_t>(value));
  if (emulated(next)) outByte(next, static_cast<uint8_t>(value >> 8));
}

void PortSpace::update() {
  bool on = (speakerControl_ & 3) == 3;
  double hertz = kTimerInputHertz / divisor();
  // Calls startTone only on a change, so rewriting the same values does not restart a sounding
  // tone.
  if (on && (!sounding_ || hertz != hertz_)) {
    sounding_ = true;
    hertz_ = hertz;
    if (tone_ != nullptr) tone_->startTone(hertz);
  } else if (!on && sounding_) {
    sounding_ = false;
    if (tone_ != nullptr) tone_->stopTone();
  }
}

}  // namespace carrier
