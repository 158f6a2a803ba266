#include "platform/SdlAudioDevice.h"

#include <SDL.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "platform/AudioMixer.h"

namespace platform {

namespace {
constexpr int kRate = 48000;
constexpr int kChannels = 2;
constexpr int kBufferFrames = 1024;

SDL_AudioDeviceID OpenDevice(void* user, void (*callback)(void*, std::uint8_t*, int)) {
  SDL_AudioSpec want{};
  want.freq = kRate;
  want.format = AUDIO_F32SYS;
  want.channels = kChannels;
  want.samples = kBufferFrames;
  want.callback = callback;
  want.userdata = user;
  SDL_AudioSpec have{};
  // No changes allowed: SDL converts to whatever the card takes.
  return SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
}
}  // namespace

std::unique_ptr<SdlAudioDevice> SdlAudioDevice::Open() {
  std::unique_ptr<SdlAudioDevice> device(new SdlAudioDevice());
  device->audioStarted_ = SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
  if (device->audioStarted_) device->deviceId_ = OpenDevice(device.get(), &SdlAudioDevice::FillCallback);
  if (device->deviceId_ == 0) {
    std::fprintf(stderr, "SDL audio could not open a device (%s); using the dummy driver\n", SDL_GetError());
    if (device->audioStarted_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
    SDL_SetHintWithPriority(SDL_HINT_AUDIODRIVER, "dummy", SDL_HINT_OVERRIDE);
    device->audioStarted_ = SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
    SDL_ResetHint(SDL_HINT_AUDIODRIVER);
    if (device->audioStarted_) device->deviceId_ = OpenDevice(device.get(), &SdlAudioDevice::FillCallback);
  }
  if (device->deviceId_ == 0) {
    std::fprintf(stderr, "SDL audio could not start: %s\n", SDL_GetError());
    return nullptr;  // the destructor gives back the subsystem
  }
  if (const char* driver = SDL_GetCurrentAudioDriver()) device->driverName_ = driver;
  SDL_PauseAudioDevice(device->deviceId_, 0);
  return device;
}

SdlAudioDevice::~SdlAudioDevice() {
  // Closing waits for the audio thread, so the mixer is idle before it goes.
  if (deviceId_ != 0) SDL_CloseAudioDevice(deviceId_);
  if (audioStarted_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

AudioDeviceDetails SdlAudioDevice::GetDeviceDetails() const {
  return AudioDeviceDetails{kChannels, kRate, kSpeakerStereo};
}

AudioMasteringVoice* SdlAudioDevice::CreateMasteringVoice(int, int) {
  return AudioDevice::CreateMasteringVoice(kChannels, kRate);
}

void SdlAudioDevice::FillCallback(void* user, std::uint8_t* stream, int length) {
  static_cast<SdlAudioDevice*>(user)->Fill(stream, length);
}

void SdlAudioDevice::Fill(std::uint8_t* stream, int length) {
  const std::size_t frames = static_cast<std::size_t>(length) / (sizeof(float) * kChannels);
  scratch_.resize(frames * kChannels);
  Mixer().Mix(scratch_.data(), frames, kChannels);
  for (float& sample : scratch_) sample = std::clamp(sample, -1.0f, 1.0f);
  std::memcpy(stream, scratch_.data(), frames * kChannels * sizeof(float));
  if (frames * kChannels * sizeof(float) < static_cast<std::size_t>(length)) {
    std::memset(stream + frames * kChannels * sizeof(float), 0, length - frames * kChannels * sizeof(float));
  }
  callbacks_.fetch_add(1, std::memory_order_release);
}

}  // namespace platform
