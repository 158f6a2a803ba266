#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "platform/AudioDevice.h"

namespace platform {

// A sound card in virtual time: nothing plays until the owner advances the device, which
// then mixes exactly that much output into memory (kept when capture is on) and runs the
// voices' callbacks on the advancing thread. Control calls may come from other threads;
// Advance, the clock and the captured output belong to one thread.
class HeadlessAudioDevice : public AudioDevice {
public:
  explicit HeadlessAudioDevice(const AudioDeviceDetails& details = AudioDeviceDetails{});

  AudioDeviceDetails GetDeviceDetails() const override { return details_; }
  bool IsHeadless() const override { return true; }

  // Mixes the output of this many seconds. Frames are counted from the total time, so
  // many small steps add up to exactly the frames of their sum.
  void Advance(double seconds);
  // Seconds of audio mixed so far.
  double GetTime() const { return time_; }
  std::uint64_t GetFramesMixed() const { return framesMixed_; }

  // A clock in seconds that Update follows from the moment it is installed; null removes it.
  void SetClock(std::function<double()> clock);
  void Update() override;

  // Keeps every mixed frame, interleaved with the mastering voice's channels.
  void SetCapture(bool capture) { capture_ = capture; }
  const std::vector<float>& GetOutput() const { return output_; }
  void ClearOutput() { output_.clear(); }

private:
  int OutputRate() const;
  int OutputChannels() const;

  AudioDeviceDetails details_;
  double time_ = 0.0;
  std::uint64_t framesMixed_ = 0;
  std::function<double()> clock_;
  double clockStart_ = 0.0;
  bool capture_ = false;
  std::vector<float> output_;
  std::vector<float> scratch_;
};

}  // namespace platform
