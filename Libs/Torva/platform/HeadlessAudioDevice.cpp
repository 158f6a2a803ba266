/*
 * Turns virtual time into mixed frames: Update reads the clock, and Advance adds to the total time
 * and pulls the missing frames from the mixer.
 */
#include "platform/HeadlessAudioDevice.h"

#include <algorithm>
#include <cmath>

#include "platform/AudioMixer.h"
#include "platform/AudioVoice.h"

namespace platform {

HeadlessAudioDevice::HeadlessAudioDevice(const AudioDeviceDetails& details) : details_(details) {}

int HeadlessAudioDevice::OutputRate() const {
  const AudioMasteringVoice* master = GetMasteringVoice();
  return master ? master->GetInputSampleRate() : details_.sampleRate;
}

int HeadlessAudioDevice::OutputChannels() const {
  const AudioMasteringVoice* master = GetMasteringVoice();
  return master ? master->GetInputChannels() : details_.channels;
}

void HeadlessAudioDevice::Advance(double seconds) {
  // The negated comparison also turns away NaN.
  if (!(seconds > 0.0) || !std::isfinite(seconds)) return;
  time_ += seconds;
  // Rounds the total, not the step. At 48000 Hz, two steps of 0.00001 s reach 0.48 and 0.96
  // frames, so the first mixes nothing and the second one frame.
  const auto target = static_cast<std::uint64_t>(std::llround(time_ * OutputRate()));
  if (target <= framesMixed_) return;
  const int channels = OutputChannels();
  // In slices, so a long step needs no long scratch buffer.
  constexpr std::uint64_t kSliceFrames = 4096;
  while (framesMixed_ < target) {
    const auto frames = static_cast<std::size_t>(std::min(kSliceFrames, target - framesMixed_));
    scratch_.resize(frames * channels);
    Mixer().Mix(scratch_.data(), frames, channels);
    framesMixed_ += frames;
    if (capture_) output_.insert(output_.end(), scratch_.begin(), scratch_.end());
  }
}

void HeadlessAudioDevice::SetClock(std::function<double()> clock) {
  clock_ = std::move(clock);
  // Backdated by the time already mixed, so the next Update continues from time_ instead of
  // jumping.
  if (clock_) clockStart_ = clock_() - time_;
}

void HeadlessAudioDevice::Update() {
  if (!clock_) return;
  const double now = clock_() - clockStart_;
  if (now > time_) Advance(now - time_);
}

}  // namespace platform
