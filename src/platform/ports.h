// Processor I/O ports as a program sees them. The PC speaker's ports are
// emulated: 0x43 (timer control), 0x42 (timer channel 2, the tone divisor)
// and 0x61 (bit 0 the timer gate, bit 1 the speaker data). The tone sounds
// through a tone output while both bits are set. Every other port raises
// the privileged-instruction error, as the system does for a program
// without port access.
#pragma once

#include <cstdint>

namespace carrier {

// Where the emulated speaker's tone goes (an audio back end).
class ToneOutput {
 public:
  virtual ~ToneOutput() = default;
  virtual void startTone(double hertz) = 0;
  virtual void stopTone() = 0;
};

inline constexpr double kTimerInputHertz = 1193182.0;  // the PC timer's clock

class PortSpace {
 public:
  static constexpr uint16_t kTimerChannel2 = 0x42;
  static constexpr uint16_t kTimerControl = 0x43;
  static constexpr uint16_t kSpeakerControl = 0x61;

  explicit PortSpace(ToneOutput* tone = nullptr) : tone_(tone) {}
  void setToneOutput(ToneOutput* tone) { tone_ = tone; }

  static bool emulated(uint16_t port) {
    return port == kTimerChannel2 || port == kTimerControl || port == kSpeakerControl;
  }

  uint8_t inByte(uint16_t port);
  // A 16-bit access splits into the port (low byte) and port + 1 (high
  // byte); a neighbour that is not emulated reads 0xFF and ignores writes.
  uint16_t inWord(uint16_t port);
  void outByte(uint16_t port, uint8_t value);
  void outWord(uint16_t port, uint16_t value);

  // The emulated state, for tests and the tone.
  uint8_t speakerControl() const { return speakerControl_; }
  uint8_t timerMode() const { return control_; }
  uint32_t divisor() const { return reload_ == 0 ? 65536u : reload_; }
  bool sounding() const { return sounding_; }

 private:
  void update();
  uint16_t currentCount() const;

  ToneOutput* tone_;
  uint8_t speakerControl_ = 0;  // port 0x61 as last written (low four bits)
  uint8_t control_ = 0;         // the last control byte for channel 2
  uint16_t reload_ = 0;         // channel 2's reload value (0 means 65536)
  uint8_t pendingLow_ = 0;      // the low byte of a two-byte write
  bool expectHigh_ = false;     // the next data byte is the high one
  bool readHigh_ = false;       // the next data read gives the high byte
  uint16_t latched_ = 0;        // a latched count
  bool haveLatch_ = false;
  uint64_t loadedAt_ = 0;  // when the count was loaded (ns)
  bool sounding_ = false;
  double hertz_ = 0;
};

}  // namespace carrier
