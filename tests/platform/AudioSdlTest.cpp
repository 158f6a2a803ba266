#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <thread>
#include <vector>

#include "ScopedEnv.h"
#include "platform/AudioSourceVoice.h"
#include "platform/AudioVoice.h"
#include "platform/SdlAudioDevice.h"

using namespace platform;

namespace {
struct EndCounter : AudioVoiceCallback {
  void OnStreamEnd() override { streamEnds.fetch_add(1, std::memory_order_release); }
  std::atomic<int> streamEnds{0};
};
}  // namespace

TEST(AudioDeviceChoice, HeadlessWhenAsked) {
  std::unique_ptr<AudioDevice> device = AudioDevice::Create(true);
  ASSERT_NE(device, nullptr);
  EXPECT_TRUE(device->IsHeadless());
}

// The dummy driver consumes output in real time on SDL's audio thread, so this waits
// for the tone to drain (a fraction of a second), with a generous bound.
TEST(AudioSdlThreaded, PlaysAToneOnTheDummyDriver) {
  ScopedEnv driver("SDL_AUDIODRIVER", "dummy");
  std::unique_ptr<SdlAudioDevice> device = SdlAudioDevice::Open();
  ASSERT_NE(device, nullptr);
  EXPECT_FALSE(device->IsHeadless());
  EXPECT_EQ(device->GetDriverName(), "dummy");

  AudioMasteringVoice* master = device->CreateMasteringVoice(6, 22050);
  ASSERT_NE(master, nullptr);
  EXPECT_EQ(master->GetInputChannels(), 2) << "the mastering voice keeps the device format";
  EXPECT_EQ(master->GetInputSampleRate(), 48000);
  EXPECT_EQ(master->GetChannelMask(), kSpeakerStereo);

  // 0.1 s of a 440 Hz tone, mono 16-bit at 22.05 kHz.
  const AudioFormat format = AudioFormat::Pcm(1, 22050, 16);
  std::vector<std::uint8_t> tone;
  for (int i = 0; i < 2205; ++i) {
    const auto value = static_cast<std::int16_t>(std::lround(8000 * std::sin(2 * M_PI * 440 * i / 22050.0)));
    tone.push_back(static_cast<std::uint8_t>(value & 0xFF));
    tone.push_back(static_cast<std::uint8_t>((static_cast<std::uint16_t>(value) >> 8) & 0xFF));
  }
  EndCounter callback;
  AudioSourceVoice* voice = device->CreateSourceVoice(format, 2.0f, &callback);
  ASSERT_NE(voice, nullptr);
  AudioBuffer buffer;
  buffer.audioData = tone.data();
  buffer.audioBytes = static_cast<std::uint32_t>(tone.size());
  buffer.flags = kAudioEndOfStream;
  ASSERT_TRUE(voice->SubmitSourceBuffer(buffer));
  ASSERT_TRUE(voice->Start());

  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (voice->GetState().buffersQueued > 0 && std::chrono::steady_clock::now() < deadline) {
    voice->SetVolume(0.8f);  // control calls race the audio thread
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  EXPECT_EQ(voice->GetState().buffersQueued, 0);
  EXPECT_EQ(voice->GetState().samplesPlayed, 2205u);
  EXPECT_GT(device->GetCallbackCount(), 0u);
  // The callback runs on the audio thread after the mix; give it the same bound.
  while (callback.streamEnds.load(std::memory_order_acquire) == 0 && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  EXPECT_EQ(callback.streamEnds.load(), 1);
  EXPECT_TRUE(voice->DestroyVoice());
  EXPECT_TRUE(master->DestroyVoice());
}

TEST(AudioSdlThreaded, FallsBackToDummyWhenNoDeviceOpens) {
  // A driver that cannot exist stands for a machine without a sound card.
  ScopedEnv driver("SDL_AUDIODRIVER", "no-such-driver");
  std::unique_ptr<SdlAudioDevice> device = SdlAudioDevice::Open();
  ASSERT_NE(device, nullptr);
  EXPECT_EQ(device->GetDriverName(), "dummy");
}
