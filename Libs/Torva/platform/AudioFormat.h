#pragma once

#include <cstdint>

namespace platform {

// Wave format tags the mixer decodes.
constexpr std::uint16_t kAudioFormatPcm = 1;
constexpr std::uint16_t kAudioFormatFloat = 3;

// Speaker bits of a channel mask, in the order the channels are interleaved.
constexpr std::uint32_t kSpeakerFrontLeft = 0x1;
constexpr std::uint32_t kSpeakerFrontRight = 0x2;
constexpr std::uint32_t kSpeakerFrontCenter = 0x4;
constexpr std::uint32_t kSpeakerLowFrequency = 0x8;
constexpr std::uint32_t kSpeakerBackLeft = 0x10;
constexpr std::uint32_t kSpeakerBackRight = 0x20;
constexpr std::uint32_t kSpeakerMono = kSpeakerFrontCenter;
constexpr std::uint32_t kSpeakerStereo = kSpeakerFrontLeft | kSpeakerFrontRight;
constexpr std::uint32_t kSpeaker5Point1 = 0x3F;

// The layout of interleaved sample data: 8-bit unsigned or 16-bit signed integer PCM,
// or 32-bit float, little-endian.
struct AudioFormat {
  std::uint16_t formatTag = kAudioFormatPcm;
  std::uint16_t channels = 0;
  std::uint32_t samplesPerSec = 0;
  std::uint32_t avgBytesPerSec = 0;
  std::uint16_t blockAlign = 0;
  std::uint16_t bitsPerSample = 0;

  static AudioFormat Pcm(int channels, int samplesPerSec, int bitsPerSample);
  static AudioFormat Float(int channels, int samplesPerSec);

  // Whether the mixer can play it: a known tag and sample size, 1 to 8 channels, a sane
  // rate, and block and byte rates that agree with them.
  bool IsPlayable() const;
};

// The usual channel mask for a channel count (front pair for stereo, 5.1 for six); 0 when
// there is none.
std::uint32_t DefaultChannelMask(int channels);

}  // namespace platform
