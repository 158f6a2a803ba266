#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/AudioFormat.h"

namespace platform {

class AudioVoice;
class AudioVoiceCallback;
class AudioSourceVoice;
class AudioSubmixVoice;
class AudioMasteringVoice;

// The software mixer behind every audio device: it owns the voices and sums them, in
// float, into the mastering voice's interleaved output. Control calls and mixing may run
// on different threads; a lock keeps them apart, and callbacks run after it is released.
class AudioMixer {
public:
  AudioMixer();
  ~AudioMixer();
  AudioMixer(const AudioMixer&) = delete;
  AudioMixer& operator=(const AudioMixer&) = delete;

  // One mastering voice at a time; null when one exists or the arguments are unusable.
  AudioMasteringVoice* CreateMasteringVoice(int channels, int sampleRate, std::uint32_t channelMask);
  // Null without a mastering voice. A submix voice mixes at the mastering voice's rate.
  AudioSubmixVoice* CreateSubmixVoice(int channels, int sampleRate);
  // Sends to the given submix voice, or to the mastering voice when output is null.
  AudioSourceVoice* CreateSourceVoice(const AudioFormat& format, float maxFrequencyRatio,
                                      AudioVoiceCallback* callback, AudioVoice* output);

  AudioMasteringVoice* GetMasteringVoice() const;

  // Writes frames of interleaved output with the given channel count (silence without a
  // mastering voice of that many channels) and then tells the callbacks what ended.
  void Mix(float* out, std::size_t frames, int channels);

private:
  friend class AudioVoice;
  friend class AudioSourceVoice;

  struct Event {
    enum Kind { BufferEnd, StreamEnd, LoopEnd } kind;
    AudioSourceVoice* voice;
    void* context;
  };

  bool Destroy(AudioVoice* voice);
  void MixBlock(std::size_t frames);
  void RenderSource(AudioSourceVoice& voice, std::size_t frames);
  void Send(const AudioVoice& from, const float* samples, std::size_t frames);
  void Deliver();
  static void DefaultMatrix(AudioVoice& voice);

  // Held while callbacks run and while a voice is destroyed, so no callback sees a dead
  // voice. Always taken before stateLock_.
  mutable std::recursive_mutex deliveryLock_;
  // Guards the voice graph and every voice's fields.
  mutable std::recursive_mutex stateLock_;

  std::unique_ptr<AudioMasteringVoice> master_;
  std::vector<std::unique_ptr<AudioSubmixVoice>> submixes_;
  std::vector<std::unique_ptr<AudioSourceVoice>> sources_;
  std::vector<Event> pending_;  // flushed buffers, reported on the next mix
  std::vector<Event> events_;  // touched only with deliveryLock_ held
  std::vector<std::unique_ptr<AudioVoice>> destroyedWhileDelivering_;
  bool delivering_ = false;
  std::vector<float> sourceScratch_;
};

}  // namespace platform
