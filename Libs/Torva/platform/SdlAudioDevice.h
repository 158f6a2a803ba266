#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/AudioDevice.h"

namespace platform {

// Plays through SDL: the mixer runs in SDL's audio callback on its own thread, producing
// float32 stereo at 48 kHz (SDL converts if the card wants otherwise). When no sound card
// opens, SDL's "dummy" driver takes the output, so the game runs the same without one.
class SdlAudioDevice : public AudioDevice {
public:
  // Null only when SDL audio cannot start even on the dummy driver.
  static std::unique_ptr<SdlAudioDevice> Open();
  ~SdlAudioDevice() override;

  AudioDeviceDetails GetDeviceDetails() const override;
  bool IsHeadless() const override { return false; }
  // The mastering voice always has the device's channels and rate.
  AudioMasteringVoice* CreateMasteringVoice(int channels = 0, int sampleRate = 0) override;

  // The SDL driver in use ("dummy" after the fall-back).
  const std::string& GetDriverName() const { return driverName_; }
  // How many times the audio thread has asked for output.
  std::uint64_t GetCallbackCount() const { return callbacks_.load(std::memory_order_acquire); }

private:
  SdlAudioDevice() = default;
  static void FillCallback(void* user, std::uint8_t* stream, int length);
  void Fill(std::uint8_t* stream, int length);

  std::uint32_t deviceId_ = 0;
  bool audioStarted_ = false;
  std::string driverName_;
  void* alsa_ = nullptr;  // the sound library kept quiet while the device lives
  std::atomic<std::uint64_t> callbacks_{0};
  std::vector<float> scratch_;  // audio thread only
};

}  // namespace platform
