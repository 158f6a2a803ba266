/*
 * Keeps the play queue and controls of a source voice, while the mixer, a friend class, shares its
 * private state. After construction the methods change or read that state under the mixer's state
 * lock. Submitting works whether or not the voice is running. A flush never calls the callback
 * itself: it leaves events on the mixer's pending list.
 */
#include "platform/AudioSourceVoice.h"

#include <algorithm>
#include <cmath>
#include <mutex>

#include "platform/AudioMixer.h"

namespace platform {

AudioSourceVoice::AudioSourceVoice(AudioMixer& mixer, const AudioFormat& format,
                                   float maxFrequencyRatio, AudioVoiceCallback* callback,
                                   AudioVoice* output)
    : AudioVoice(mixer, format.channels, static_cast<int>(format.samplesPerSec), output),
      format_(format),
      maxFrequencyRatio_(maxFrequencyRatio),
      frequencyRatio_(std::min(1.0f, maxFrequencyRatio)),
      callback_(callback) {}

bool AudioSourceVoice::Start() {
  std::lock_guard<std::recursive_mutex> lock(mixer_.stateLock_);
  running_ = true;
  return true;
}

bool AudioSourceVoice::Stop() {
  std::lock_guard<std::recursive_mutex> lock(mixer_.stateLock_);
  running_ = false;
  return true;
}

bool AudioSourceVoice::IsRunning() const {
  std::lock_guard<std::recursive_mutex> lock(mixer_.stateLock_);
  return running_;
}

bool AudioSourceVoice::SubmitSourceBuffer(const AudioBuffer& buffer) {
  if (!buffer.audioData || buffer.audioBytes == 0) return false;
  // Only whole frames are taken: with a block of 4 bytes, 8 bytes make 2 frames and 10 bytes are
  // refused.
  if (buffer.audioBytes % format_.blockAlign != 0) return false;
  if (buffer.loopCount > kAudioLoopInfinite) return false;
  {
    std::lock_guard<std::recursive_mutex> lock(mixer_.stateLock_);
    // A first look at the queue spares the copy when it is already full.
    if (queue_.size() >= static_cast<std::size_t>(kAudioMaxQueuedBuffers)) return false;
  }
  // Copy outside the lock so a large sound never holds up the mixer.
  Queued queued;
  queued.bytes.assign(buffer.audioData, buffer.audioData + buffer.audioBytes);
  queued.frames = buffer.audioBytes / format_.blockAlign;
  queued.flags = buffer.flags;
  queued.loopForever = buffer.loopCount == kAudioLoopInfinite;
  // An endless loop is carried by the flag alone with a count of 0, while a loop count of 254
  // stays 254 extra plays.
  queued.loopsLeft = queued.loopForever ? 0 : buffer.loopCount;
  queued.context = buffer.context;
  std::lock_guard<std::recursive_mutex> lock(mixer_.stateLock_);
  // Another thread may have filled the queue meanwhile.
  if (queue_.size() >= static_cast<std::size_t>(kAudioMaxQueuedBuffers)) return false;
  // The position belongs to the front buffer, so resetting it with another buffer queued would
  // throw that one back to its start.
  if (queue_.empty()) position_ = 0.0;
  queue_.push_back(std::move(queued));
  return true;
}

bool AudioSourceVoice::FlushSourceBuffers() {
  std::lock_guard<std::recursive_mutex> lock(mixer_.stateLock_);
  // With two buffers queued, a running voice keeps the first and drops the second; a stopped one
  // drops both and rewinds.
  const std::size_t keep = running_ && !queue_.empty() ? 1 : 0;
  for (std::size_t i = keep; i < queue_.size(); ++i) {
    mixer_.pending_.push_back({AudioMixer::Event::BufferEnd, this, queue_[i].context});
  }
  queue_.erase(queue_.begin() + static_cast<std::ptrdiff_t>(keep), queue_.end());
  if (queue_.empty()) position_ = 0.0;
  return true;
}

AudioVoiceState AudioSourceVoice::GetState() const {
  std::lock_guard<std::recursive_mutex> lock(mixer_.stateLock_);
  AudioVoiceState state;
  state.currentBufferContext = queue_.empty() ? nullptr : queue_.front().context;
  state.buffersQueued = static_cast<int>(queue_.size());
  state.samplesPlayed = samplesPlayed_;
  return state;
}

bool AudioSourceVoice::SetFrequencyRatio(float ratio) {
  // NaN must be refused here, since std::clamp would pass it through.
  if (!std::isfinite(ratio)) return false;
  std::lock_guard<std::recursive_mutex> lock(mixer_.stateLock_);
  frequencyRatio_ = std::clamp(ratio, kAudioMinFrequencyRatio, maxFrequencyRatio_);
  return true;
}

float AudioSourceVoice::GetFrequencyRatio() const {
  std::lock_guard<std::recursive_mutex> lock(mixer_.stateLock_);
  return frequencyRatio_;
}

}  // namespace platform
