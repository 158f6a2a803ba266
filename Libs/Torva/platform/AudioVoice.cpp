/*
 * Holds the level controls common to all voices: a volume and a matrix of levels towards the one
 * output voice. Setters check their input before taking the mixer's state lock, so a refused call
 * leaves the old levels in place. Destruction is handed to the mixer.
 */
#include "platform/AudioVoice.h"

#include <algorithm>
#include <cmath>

#include "platform/AudioMixer.h"

namespace platform {

AudioVoice::AudioVoice(AudioMixer& mixer, int channels, int sampleRate, AudioVoice* output)
    : mixer_(mixer), channels_(channels), sampleRate_(sampleRate), output_(output) {}

bool AudioVoice::SetVolume(float volume) {
  if (!std::isfinite(volume)) return false;
  std::lock_guard<std::recursive_mutex> lock(mixer_.stateLock_);
  volume_ = volume;
  return true;
}

float AudioVoice::GetVolume() const {
  std::lock_guard<std::recursive_mutex> lock(mixer_.stateLock_);
  return volume_;
}

bool AudioVoice::SetOutputMatrix(AudioVoice* destination, int sourceChannels,
                                 int destinationChannels, const float* levels) {
  // A voice without an output, such as the mastering voice, has no matrix to set.
  if (!levels || !output_) return false;
  if (destination && destination != output_) return false;
  if (sourceChannels != channels_ || destinationChannels != output_->channels_) return false;
  // One level per channel pair: 2 source channels into 6 destination channels read 12 floats.
  const std::size_t count = static_cast<std::size_t>(sourceChannels) * destinationChannels;
  if (!std::all_of(levels, levels + count, [](float v) { return std::isfinite(v); })) return false;
  std::lock_guard<std::recursive_mutex> lock(mixer_.stateLock_);
  matrix_.assign(levels, levels + count);
  return true;
}

bool AudioVoice::GetOutputMatrix(AudioVoice* destination, int sourceChannels,
                                 int destinationChannels, float* levels) const {
  if (!levels || !output_) return false;
  if (destination && destination != output_) return false;
  if (sourceChannels != channels_ || destinationChannels != output_->channels_) return false;
  std::lock_guard<std::recursive_mutex> lock(mixer_.stateLock_);
  // The caller's array must have room for source times destination channels.
  std::copy(matrix_.begin(), matrix_.end(), levels);
  return true;
}

bool AudioVoice::DestroyVoice() { return mixer_.Destroy(this); }

}  // namespace platform
