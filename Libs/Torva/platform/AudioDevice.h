#pragma once

#include <cstdint>
#include <memory>

#include "platform/AudioFormat.h"

namespace platform {

class AudioMixer;
class AudioVoice;
class AudioVoiceCallback;
class AudioSourceVoice;
class AudioSubmixVoice;
class AudioMasteringVoice;

// What the output device plays: its channels, rate and speaker mask.
struct AudioDeviceDetails {
  int channels = 2;
  int sampleRate = 48000;
  std::uint32_t channelMask = kSpeakerStereo;
};

// The engine's sound output: a graph of voices (sources into submixes into one mastering
// voice) mixed in software. Backends differ only in who drives the mixing: the sound
// card's thread, or the caller in virtual time.
class AudioDevice {
public:
  virtual ~AudioDevice();
  AudioDevice(const AudioDevice&) = delete;
  AudioDevice& operator=(const AudioDevice&) = delete;

  // The real device unless headless is asked for; the headless one when SDL audio cannot
  // start at all.
  static std::unique_ptr<AudioDevice> Create(bool headless);

  virtual AudioDeviceDetails GetDeviceDetails() const = 0;
  virtual bool IsHeadless() const = 0;
  // Moves the headless device on to its clock's time; the real device mixes by itself.
  virtual void Update() {}

  // Channels and rate 0 take the device's. One mastering voice at a time.
  virtual AudioMasteringVoice* CreateMasteringVoice(int channels = 0, int sampleRate = 0);
  AudioMasteringVoice* GetMasteringVoice() const;
  // Null without a mastering voice.
  AudioSubmixVoice* CreateSubmixVoice(int channels, int sampleRate);
  // Null for a format the mixer cannot play or without a mastering voice; output null
  // sends to the mastering voice.
  AudioSourceVoice* CreateSourceVoice(const AudioFormat& format, float maxFrequencyRatio = 2.0f,
                                      AudioVoiceCallback* callback = nullptr, AudioVoice* output = nullptr);

protected:
  AudioDevice();
  AudioMixer& Mixer() { return *mixer_; }

private:
  std::unique_ptr<AudioMixer> mixer_;
};

}  // namespace platform
