/*
 * Pulls audio through the voice graph on demand. Mix cuts a request into blocks; for each,
 * MixBlock renders the running sources into their outputs' buffers, then adds the submixes into
 * theirs, leaving the sum in the mastering voice's buffer. Rendering also records buffer, stream
 * and loop ends in events_, which Deliver turns into callbacks once the state lock is released.
 * The mastering voice has to be created first and destroyed last.
 */
#include "platform/AudioMixer.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/AudioSourceVoice.h"
#include "platform/AudioVoice.h"

namespace platform {

namespace {

constexpr std::size_t kBlockFrames = 512;
constexpr int kMaxChannels = 8;
constexpr float kFold = 0.70710678f;  // centre and surrounds folded into the front pair

// Scales integers to the range from -1 to just under 1: an 8-bit 0 gives -1, 128 gives 0 and 255
// gives 127/128. Building values from single bytes makes the result independent of the host's byte
// order and the pointer's alignment.
float DecodeSample(const std::uint8_t* p, int bits) {
  switch (bits) {
    case 8: return (static_cast<int>(p[0]) - 128) / 128.0f;
    case 16: {
      const auto value = static_cast<std::int16_t>(static_cast<std::uint16_t>(p[0] | (p[1] << 8)));
      return value / 32768.0f;
    }
    default: {
      const std::uint32_t bitsValue = static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
                                      (static_cast<std::uint32_t>(p[2]) << 16) |
                                      (static_cast<std::uint32_t>(p[3]) << 24);
      float value;
      std::memcpy(&value, &bitsValue, sizeof value);
      // A NaN or infinity would spread through every buffer it is summed into, so it becomes
      // silence.
      return std::isfinite(value) ? value : 0.0f;
    }
  }
}

}  // namespace

AudioMixer::AudioMixer() = default;
AudioMixer::~AudioMixer() = default;

// Needs output_ already set, since the matrix is sized from both ends of the connection.
void AudioMixer::DefaultMatrix(AudioVoice& voice) {
  const int sc = voice.channels_;
  const int dc = voice.output_->channels_;
  std::vector<float>& m = voice.matrix_;
  m.assign(static_cast<std::size_t>(sc) * dc, 0.0f);
  auto at = [&](int s, int d) -> float& { return m[static_cast<std::size_t>(sc) * d + s]; };
  if (sc == dc) {
    for (int c = 0; c < sc; ++c) at(c, c) = 1.0f;
  } else if (sc == 1) {
    at(0, 0) = 1.0f;
    at(0, 1) = 1.0f;
  } else if (dc == 1) {
    // Averaging keeps the result no louder than the loudest input: two channels at 1 give 0.5 +
    // 0.5 = 1.
    for (int s = 0; s < sc; ++s) at(s, 0) = 1.0f / sc;
  } else if (sc == 6 && dc == 2) {
    // Sources 0 and 1 are the front pair, 2 the centre, 4 and 5 the back pair. Source 3, low
    // frequency, keeps gain 0 and is left out.
    at(0, 0) = 1.0f;
    at(2, 0) = kFold;
    at(4, 0) = kFold;
    at(1, 1) = 1.0f;
    at(2, 1) = kFold;
    at(5, 1) = kFold;
  } else {
    for (int c = 0; c < std::min(sc, dc); ++c) at(c, c) = 1.0f;
  }
}

AudioMasteringVoice* AudioMixer::CreateMasteringVoice(int channels, int sampleRate,
                                                      std::uint32_t channelMask) {
  if (channels < 1 || channels > kMaxChannels || sampleRate < 1000 || sampleRate > 200000) return nullptr;
  std::lock_guard<std::recursive_mutex> lock(stateLock_);
  if (master_) return nullptr;
  master_.reset(new AudioMasteringVoice(*this, channels, sampleRate, channelMask));
  master_->mixBuffer_.assign(kBlockFrames * channels, 0.0f);
  return master_.get();
}

AudioSubmixVoice* AudioMixer::CreateSubmixVoice(int channels, int sampleRate) {
  if (channels < 1 || channels > kMaxChannels || sampleRate < 1000 || sampleRate > 200000) return nullptr;
  std::lock_guard<std::recursive_mutex> lock(stateLock_);
  if (!master_) return nullptr;
  std::unique_ptr<AudioSubmixVoice> voice(new AudioSubmixVoice(*this, channels, sampleRate, master_.get()));
  voice->mixBuffer_.assign(kBlockFrames * channels, 0.0f);
  DefaultMatrix(*voice);
  submixes_.push_back(std::move(voice));
  return submixes_.back().get();
}

AudioSourceVoice* AudioMixer::CreateSourceVoice(const AudioFormat& format, float maxFrequencyRatio,
                                                AudioVoiceCallback* callback, AudioVoice* output) {
  if (!format.IsPlayable() || !std::isfinite(maxFrequencyRatio)) return nullptr;
  // NaN would pass straight through the clamp, which is why non-finite ratios are refused above.
  const float maxRatio = std::clamp(maxFrequencyRatio, kAudioMinFrequencyRatio, kAudioMaxFrequencyRatioLimit);
  std::lock_guard<std::recursive_mutex> lock(stateLock_);
  if (!master_) return nullptr;
  if (!output) output = master_.get();
  // The pointer is only compared with this mixer's own voices, not followed, so a source voice or
  // another mixer's voice is turned away with null.
  const bool known = output == master_.get() ||
                     std::any_of(submixes_.begin(), submixes_.end(), [&](const auto& v) { return v.get() == output; });
  if (!known) return nullptr;
  std::unique_ptr<AudioSourceVoice> voice(new AudioSourceVoice(*this, format, maxRatio, callback, output));
  DefaultMatrix(*voice);
  sources_.push_back(std::move(voice));
  return sources_.back().get();
}

AudioMasteringVoice* AudioMixer::GetMasteringVoice() const {
  std::lock_guard<std::recursive_mutex> lock(stateLock_);
  return master_.get();
}

bool AudioMixer::Destroy(AudioVoice* voice) {
  std::lock_guard<std::recursive_mutex> delivery(deliveryLock_);
  std::lock_guard<std::recursive_mutex> lock(stateLock_);
  // Declared after the locks, so unless it is parked below, the voice is freed while both are
  // still held.
  std::unique_ptr<AudioVoice> removed;
  if (voice == master_.get()) {
    // The other voices may still send to the mastering voice, so it has to go last.
    if (!submixes_.empty() || !sources_.empty()) return false;
    removed = std::move(master_);
  } else {
    auto takeFrom = [&](auto& list) {
      auto it = std::find_if(list.begin(), list.end(), [&](const auto& v) { return v.get() == voice; });
      if (it == list.end()) return false;
      removed = std::move(*it);
      list.erase(it);
      return true;
    };
    const bool feedsIt = std::any_of(sources_.begin(), sources_.end(), [&](const auto& v) { return v->output_ == voice; });
    if (feedsIt) return false;
    if (!takeFrom(sources_) && !takeFrom(submixes_)) return false;
  }
  // Flush events still waiting for the next mix would otherwise point at a freed voice.
  pending_.erase(std::remove_if(pending_.begin(), pending_.end(), [&](const Event& e) { return e.voice == voice; }),
                 pending_.end());
  // A callback that destroys a voice must not free it under the events still to deliver.
  if (delivering_) destroyedWhileDelivering_.push_back(std::move(removed));
  return true;
}

void AudioMixer::Mix(float* out, std::size_t frames, int channels) {
  std::lock_guard<std::recursive_mutex> delivery(deliveryLock_);
  {
    std::lock_guard<std::recursive_mutex> lock(stateLock_);
    // Deliver left events_ empty, so the swap empties pending_ and puts flushed buffers ahead of
    // whatever this mix ends.
    events_.swap(pending_);
    pending_.clear();
    const bool audible = master_ && master_->channels_ == channels;
    std::size_t done = 0;
    while (done < frames) {
      // Mix buffers hold kBlockFrames frames, so longer requests are split: 1200 frames run as
      // 512, 512 and 176.
      const std::size_t block = std::min(kBlockFrames, frames - done);
      float* dest = out + done * channels;
      if (audible) {
        MixBlock(block);
        const float volume = master_->volume_;
        for (std::size_t i = 0; i < block * channels; ++i) dest[i] = master_->mixBuffer_[i] * volume;
      } else {
        std::fill(dest, dest + block * channels, 0.0f);
      }
      done += block;
    }
  }
  Deliver();
}

void AudioMixer::MixBlock(std::size_t frames) {
  std::fill(master_->mixBuffer_.begin(), master_->mixBuffer_.end(), 0.0f);
  for (auto& submix : submixes_) std::fill(submix->mixBuffer_.begin(), submix->mixBuffer_.end(), 0.0f);
  for (auto& source : sources_) {
    // A stopped or starved source is skipped whole, so its position stays where it was.
    if (!source->running_ || source->queue_.empty()) continue;
    RenderSource(*source, frames);
    // All sources share one scratch buffer, so each must be sent before the next is rendered.
    Send(*source, sourceScratch_.data(), frames);
  }
  // Submixes go last because their buffers are complete only after every source has been added.
  for (auto& submix : submixes_) Send(*submix, submix->mixBuffer_.data(), frames);
}

void AudioMixer::RenderSource(AudioSourceVoice& voice, std::size_t frames) {
  const int channels = voice.channels_;
  const int bytesPerSample = voice.format_.bitsPerSample / 8;
  const std::size_t blockAlign = voice.format_.blockAlign;
  // Source frames advanced per output frame: 44100 Hz into a 48000 Hz mastering voice at ratio 1
  // gives 0.91875.
  const double step = static_cast<double>(voice.frequencyRatio_) * voice.format_.samplesPerSec / master_->sampleRate_;
  // Zeroed first, so the frames after the queue runs dry stay silent.
  sourceScratch_.assign(frames * channels, 0.0f);

  for (std::size_t f = 0; f < frames && !voice.queue_.empty(); ++f) {
    const AudioSourceVoice::Queued& current = voice.queue_.front();
    // The loop at the bottom brings position_ back below the front buffer's length, which keeps
    // index inside the data on the next frame.
    const auto index = static_cast<std::uint32_t>(voice.position_);
    const float frac = static_cast<float>(voice.position_ - index);
    const std::uint8_t* a = current.bytes.data() + index * blockAlign;
    // The frame after this one, for interpolation: the loop start, the next buffer, or
    // this one held at the end.
    const std::uint8_t* b = a;
    if (index + 1 < current.frames) {
      b = a + blockAlign;
    } else if (current.loopForever || current.loopsLeft > 0) {
      b = current.bytes.data();
    } else if (voice.queue_.size() > 1) {
      b = voice.queue_[1].bytes.data();
    }
    float* outFrame = &sourceScratch_[f * channels];
    for (int c = 0; c < channels; ++c) {
      const float sa = DecodeSample(a + c * bytesPerSample, voice.format_.bitsPerSample);
      const float sb = DecodeSample(b + c * bytesPerSample, voice.format_.bitsPerSample);
      outFrame[c] = sa + (sb - sa) * frac;
    }

    const double next = voice.position_ + step;
    // Frames consumed, never past the end of the buffer on a large step.
    voice.samplesPlayed_ += static_cast<std::uint64_t>(std::min(next, static_cast<double>(current.frames))) - index;
    voice.position_ = next;
    // A loop rather than a single test, because one large step can run past several short buffers
    // or wraps.
    while (!voice.queue_.empty() && voice.position_ >= voice.queue_.front().frames) {
      AudioSourceVoice::Queued& front = voice.queue_.front();
      const double length = front.frames;
      if (front.loopForever) {
        // Covers any number of wraps at once, with one LoopEnd: position 250 in a 100-frame buffer
        // becomes 50.
        voice.position_ = std::fmod(voice.position_, length);
        events_.push_back({Event::LoopEnd, &voice, front.context});
        continue;
      }
      if (front.loopsLeft > 0) {
        // Takes as many wraps as the position covers and the count allows. At position 250 in a
        // 100-frame buffer with one loop left, one wrap leaves 150; the next pass finds no loops
        // left and ends the buffer, carrying 50 over.
        const auto wraps = std::min<std::uint64_t>(front.loopsLeft, static_cast<std::uint64_t>(voice.position_ / length));
        front.loopsLeft -= static_cast<std::uint32_t>(wraps);
        voice.position_ -= static_cast<double>(wraps) * length;
        events_.push_back({Event::LoopEnd, &voice, front.context});
        continue;
      }
      // The overshoot carries into the next buffer, so queued buffers join without a gap or a
      // repeated frame.
      voice.position_ -= length;
      events_.push_back({Event::BufferEnd, &voice, front.context});
      if (front.flags & kAudioEndOfStream) events_.push_back({Event::StreamEnd, &voice, nullptr});
      voice.queue_.pop_front();
    }
    // With nothing left to carry into, the overshoot is dropped so that the next buffer submitted
    // starts at its first frame.
    if (voice.queue_.empty()) voice.position_ = 0.0;
  }
}

void AudioMixer::Send(const AudioVoice& from, const float* samples, std::size_t frames) {
  AudioVoice& to = *from.output_;
  const int sc = from.channels_;
  const int dc = to.channels_;
  const float volume = from.volume_;
  const float* m = from.matrix_.data();
  float* dest = to.mixBuffer_.data();
  for (std::size_t f = 0; f < frames; ++f) {
    const float* in = samples + f * sc;
    for (int d = 0; d < dc; ++d) {
      float sum = 0.0f;
      for (int s = 0; s < sc; ++s) sum += in[s] * m[sc * d + s];
      // Added rather than stored, because several voices can feed one buffer; MixBlock clears it
      // before each block.
      dest[f * dc + d] += sum * volume;
    }
  }
}

// Runs with deliveryLock_ held by Mix. The lock is recursive, so a callback may itself destroy a
// voice; delivering_ tells Destroy to park that voice instead of freeing it.
void AudioMixer::Deliver() {
  delivering_ = true;
  for (const Event& event : events_) {
    // A parked voice is still allocated, so reading its callback_ is valid, but its remaining
    // events are dropped.
    const bool destroyed = std::any_of(destroyedWhileDelivering_.begin(), destroyedWhileDelivering_.end(),
                                       [&](const auto& v) { return v.get() == event.voice; });
    AudioVoiceCallback* callback = event.voice->callback_;
    if (destroyed || !callback) continue;
    switch (event.kind) {
      case Event::BufferEnd: callback->OnBufferEnd(event.context); break;
      case Event::StreamEnd: callback->OnStreamEnd(); break;
      case Event::LoopEnd: callback->OnLoopEnd(event.context); break;
    }
  }
  delivering_ = false;
  events_.clear();
  // Freed only after events_ is cleared, so no event outlives the voice it points to.
  destroyedWhileDelivering_.clear();
}

}  // namespace platform
