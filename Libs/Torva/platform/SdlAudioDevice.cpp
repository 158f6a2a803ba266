#include "platform/SdlAudioDevice.h"

#include <SDL.h>
#include <dlfcn.h>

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

// ALSA writes errors of its own to stderr (eight lines when there is no card) ahead of our
// one line about the fall-back. Its library, loaded here before SDL loads the same one, gets
// a handler that says nothing; without the library there is nothing to quiet.
void QuietAlsaError(const char*, int, const char*, int, const char*, ...) {}

void* QuietAlsa() {
  void* library = dlopen("libasound.so.2", RTLD_NOW | RTLD_LOCAL);
  if (library == nullptr) return nullptr;
  using Handler = void (*)(const char*, int, const char*, int, const char*, ...);
  using SetHandler = int (*)(Handler);
  if (auto set = reinterpret_cast<SetHandler>(dlsym(library, "snd_lib_error_set_handler"))) set(&QuietAlsaError);
  return library;
}
}  // namespace

std::unique_ptr<SdlAudioDevice> SdlAudioDevice::Open() {
  std::unique_ptr<SdlAudioDevice> device(new SdlAudioDevice());
  device->alsa_ = QuietAlsa();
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
  if (alsa_ != nullptr) dlclose(alsa_);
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
