// Sound: wave images and the speaker tone. A back end that cannot sound
// says so in its result; nothing pretends to have played.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>

#include "platform/ports.h"

namespace carrier {

// How a wave image plays: to its end before returning, in the background,
// or in the background over and over until stopped.
enum class PlayMode : uint8_t { Sync, Async, Loop };

enum class AudioStatus : uint8_t {
  Played,       // the sound is playing (or, for Sync, has played)
  Unavailable,  // no audio device or back end
  BadSound,     // the bytes are not a wave image the back end can play
};

class Audio {
 public:
  virtual ~Audio() = default;
  // Plays a whole wave file image (RIFF header and data), replacing any
  // sound still playing.
  virtual AudioStatus playWave(std::string_view image, PlayMode mode) = 0;
  // Stops the wave sound; false when none was playing.
  virtual bool stopWave() = 0;
  // Starts the speaker tone at hertz (a sounding tone changes pitch).
  virtual AudioStatus startTone(double hertz) = 0;
  virtual void stopTone() = 0;
  // The tone for durationMs, returning when it has ended.
  virtual AudioStatus tone(double hertz, int32_t durationMs) = 0;
};

// The console-only back end: plays nothing, prints nothing and reports
// every sound as unavailable.
std::unique_ptr<Audio> makeConsoleAudio();

// The speaker ports' tone output: the tone goes to the audio back end, and
// to the fallback (the console's bell) when the back end cannot sound it.
// It follows whatever back end the owner holds at the time.
class SpeakerTone final : public ToneOutput {
 public:
  SpeakerTone(const std::unique_ptr<Audio>& audio, ToneOutput& fallback)
      : audio_(audio), fallback_(fallback) {}
  void startTone(double hertz) override;
  void stopTone() override;

 private:
  enum class Sounding : uint8_t { None, Audio, Fallback };
  const std::unique_ptr<Audio>& audio_;
  ToneOutput& fallback_;
  Sounding sounding_ = Sounding::None;
  Audio* soundingOn_ = nullptr;  // the back end that took the tone
};

}  // namespace carrier
