#pragma once

#include <cstdint>
#include <vector>

namespace platform {

class AudioMixer;

// Told about a source voice's progress. Calls come from the thread that mixes (the
// audio thread of a real device, the caller of Advance on the headless one), never while
// the mixer's state is locked, so a callback may submit buffers or set levels.
class AudioVoiceCallback {
public:
  virtual ~AudioVoiceCallback() = default;
  // A buffer finished playing or was flushed; context is the one it was submitted with.
  virtual void OnBufferEnd(void* context) { (void)context; }
  // The buffer that carried the end-of-stream flag finished.
  virtual void OnStreamEnd() {}
  // A looping buffer went back to its start.
  virtual void OnLoopEnd(void* context) { (void)context; }
};

// What every voice has: an input of some channels at some rate, a volume, and (except
// the mastering voice) one output voice reached through a matrix of levels. Voices are
// owned by the device; DestroyVoice ends one.
class AudioVoice {
public:
  virtual ~AudioVoice() = default;
  AudioVoice(const AudioVoice&) = delete;
  AudioVoice& operator=(const AudioVoice&) = delete;

  int GetInputChannels() const { return channels_; }
  int GetInputSampleRate() const { return sampleRate_; }
  // The voice this one mixes into; null for the mastering voice.
  AudioVoice* GetOutputVoice() const { return output_; }

  bool SetVolume(float volume);
  float GetVolume() const;

  // Levels from each of this voice's channels to each of the destination's, destination
  // major: levels[sourceChannels * d + s]. Destination null means the output voice.
  // Fails when the destination or either channel count does not match.
  bool SetOutputMatrix(AudioVoice* destination, int sourceChannels, int destinationChannels,
                       const float* levels);
  bool GetOutputMatrix(AudioVoice* destination, int sourceChannels, int destinationChannels,
                       float* levels) const;

  // Removes the voice from the graph and frees it. Waits for callbacks in progress. A voice
  // that others still mix into is not destroyed (returns false), as the mastering voice
  // with live voices is kept.
  bool DestroyVoice();

protected:
  AudioVoice(AudioMixer& mixer, int channels, int sampleRate, AudioVoice* output);

  AudioMixer& mixer_;

private:
  friend class AudioMixer;

  int channels_;
  int sampleRate_;
  AudioVoice* output_;
  float volume_ = 1.0f;
  std::vector<float> matrix_;  // output channels x input channels, destination major
  std::vector<float> mixBuffer_;  // what voices feeding this one add up, interleaved
};

// Mixes voices sent to it and passes the sum on to the mastering voice.
class AudioSubmixVoice : public AudioVoice {
private:
  friend class AudioMixer;
  AudioSubmixVoice(AudioMixer& mixer, int channels, int sampleRate, AudioVoice* output)
      : AudioVoice(mixer, channels, sampleRate, output) {}
};

// The device's output: what reaches it is what plays.
class AudioMasteringVoice : public AudioVoice {
public:
  std::uint32_t GetChannelMask() const { return channelMask_; }

private:
  friend class AudioMixer;
  AudioMasteringVoice(AudioMixer& mixer, int channels, int sampleRate, std::uint32_t mask)
      : AudioVoice(mixer, channels, sampleRate, nullptr), channelMask_(mask) {}

  std::uint32_t channelMask_;
};

}  // namespace platform
