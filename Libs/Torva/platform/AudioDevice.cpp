/*
 * Picks an output backend and passes voice creation on to the AudioMixer that each device owns,
 * filling in the device's own channel count and rate where the caller gives 0.
 */
#include "platform/AudioDevice.h"

#include "platform/AudioMixer.h"
#include "platform/HeadlessAudioDevice.h"
#include "platform/SdlAudioDevice.h"

namespace platform {

// Constructor and destructor sit here because the header only forward-declares AudioMixer, and
// unique_ptr needs the full type to delete it.
AudioDevice::AudioDevice() : mixer_(std::make_unique<AudioMixer>()) {}
AudioDevice::~AudioDevice() = default;

std::unique_ptr<AudioDevice> AudioDevice::Create(bool headless) {
  if (!headless) {
    if (std::unique_ptr<AudioDevice> device = SdlAudioDevice::Open()) return device;
  }
  return std::make_unique<HeadlessAudioDevice>();
}

AudioMasteringVoice* AudioDevice::CreateMasteringVoice(int channels, int sampleRate) {
  const AudioDeviceDetails details = GetDeviceDetails();
  if (channels == 0) channels = details.channels;
  if (sampleRate == 0) sampleRate = details.sampleRate;
  // The device's own mask fits only a matching channel count; 6 channels on a stereo device get
  // the 5.1 mask, and 3 get 0.
  const std::uint32_t mask = channels == details.channels ? details.channelMask : DefaultChannelMask(channels);
  return mixer_->CreateMasteringVoice(channels, sampleRate, mask);
}

AudioMasteringVoice* AudioDevice::GetMasteringVoice() const { return mixer_->GetMasteringVoice(); }

AudioSubmixVoice* AudioDevice::CreateSubmixVoice(int channels, int sampleRate) {
  return mixer_->CreateSubmixVoice(channels, sampleRate);
}

AudioSourceVoice* AudioDevice::CreateSourceVoice(const AudioFormat& format, float maxFrequencyRatio,
                                                 AudioVoiceCallback* callback, AudioVoice* output) {
  return mixer_->CreateSourceVoice(format, maxFrequencyRatio, callback, output);
}

}  // namespace platform
