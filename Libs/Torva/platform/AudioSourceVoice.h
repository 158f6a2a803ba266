#pragma once

#include <cstdint>
#include <deque>
#include <vector>

#include "platform/AudioFormat.h"
#include "platform/AudioVoice.h"

namespace platform {

// Flag of the last buffer of a sound or stream.
constexpr std::uint32_t kAudioEndOfStream = 0x40;
// Loop count that repeats a buffer until the voice is stopped and flushed.
constexpr std::uint32_t kAudioLoopInfinite = 255;
// Buffers a source voice holds at once, the one playing included.
constexpr int kAudioMaxQueuedBuffers = 2;
// The frequency ratio a voice may never exceed, whatever it was created with.
constexpr float kAudioMaxFrequencyRatioLimit = 1024.0f;
constexpr float kAudioMinFrequencyRatio = 1.0f / 1024.0f;

// One submission. The bytes are copied, so the caller may reuse its memory at once.
struct AudioBuffer {
  std::uint32_t flags = 0;  // kAudioEndOfStream
  std::uint32_t audioBytes = 0;  // a whole number of frames
  const std::uint8_t* audioData = nullptr;
  std::uint32_t loopCount = 0;  // extra plays: 0 once, 1..254, or kAudioLoopInfinite
  void* context = nullptr;  // handed back to the callback
};

struct AudioVoiceState {
  void* currentBufferContext = nullptr;
  int buffersQueued = 0;
  std::uint64_t samplesPlayed = 0;  // source frames since creation
};

// Plays queued buffers of one format, resampled to the output rate times the frequency
// ratio.
class AudioSourceVoice : public AudioVoice {
public:
  const AudioFormat& GetFormat() const { return format_; }

  bool Start();
  // Holds the position; the queued buffers stay.
  bool Stop();
  bool SubmitSourceBuffer(const AudioBuffer& buffer);
  // Drops the queued buffers (all of them when stopped; all but the one playing when
  // running). Each dropped buffer is reported as ended on the next mix.
  bool FlushSourceBuffers();
  AudioVoiceState GetState() const;
  bool IsRunning() const;

  // Clamped to [1/1024, the maximum the voice was created with].
  bool SetFrequencyRatio(float ratio);
  float GetFrequencyRatio() const;
  float GetMaxFrequencyRatio() const { return maxFrequencyRatio_; }

private:
  friend class AudioMixer;

  struct Queued {
    std::vector<std::uint8_t> bytes;
    std::uint32_t frames = 0;
    std::uint32_t flags = 0;
    std::uint32_t loopsLeft = 0;
    bool loopForever = false;
    void* context = nullptr;
  };

  AudioSourceVoice(AudioMixer& mixer, const AudioFormat& format, float maxFrequencyRatio,
                   AudioVoiceCallback* callback, AudioVoice* output);

  AudioFormat format_;
  float maxFrequencyRatio_;
  float frequencyRatio_ = 1.0f;
  AudioVoiceCallback* callback_;
  bool running_ = false;
  std::deque<Queued> queue_;
  double position_ = 0.0;  // frames into the buffer at the front of the queue
  std::uint64_t samplesPlayed_ = 0;
};

}  // namespace platform
