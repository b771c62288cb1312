#include "platform/audio.h"

namespace carrier {
namespace {

class ConsoleAudio final : public Audio {
 public:
  AudioStatus playWave(std::string_view, PlayMode) override { return AudioStatus::Unavailable; }
  bool stopWave() override { return false; }
  AudioStatus startTone(double) override { return AudioStatus::Unavailable; }
  void stopTone() override {}
  AudioStatus tone(double, int32_t) override { return AudioStatus::Unavailable; }
};

}  // namespace

std::unique_ptr<Audio> makeConsoleAudio() {
  return std::make_unique<ConsoleAudio>();
}

void SpeakerTone::startTone(double hertz) {
  Audio* audio = audio_.get();
  // A tone already on the fallback stays there while it sounds, so a new
  // pitch does not ring again.
  if (sounding_ != Sounding::Fallback && audio != nullptr &&
      audio->startTone(hertz) == AudioStatus::Played) {
    sounding_ = Sounding::Audio;
    soundingOn_ = audio;
    return;
  }
  // The back end stopped sounding (or a new one took its place): the old
  // pitch must not go on beside the fallback.
  if (sounding_ == Sounding::Audio && soundingOn_ == audio && audio != nullptr) audio->stopTone();
  sounding_ = Sounding::Fallback;
  soundingOn_ = nullptr;
  fallback_.startTone(hertz);
}

void SpeakerTone::stopTone() {
  if (sounding_ == Sounding::Audio && audio_.get() == soundingOn_ && soundingOn_ != nullptr)
    soundingOn_->stopTone();
  else if (sounding_ == Sounding::Fallback)
    fallback_.stopTone();
  sounding_ = Sounding::None;
  soundingOn_ = nullptr;
}

}  // namespace carrier
