/*
 * Builds wave format descriptions and decides which ones the mixer may play. Make derives the
 * block and byte rates from the other fields, and IsPlayable recomputes both, so a format filled
 * in by hand must agree with itself to pass.
 */
#include "platform/AudioFormat.h"

namespace platform {

namespace {
constexpr std::uint32_t kMinRate = 1000;
constexpr std::uint32_t kMaxRate = 200000;
constexpr int kMaxFormatChannels = 8;

AudioFormat Make(std::uint16_t tag, int channels, int rate, int bits) {
  AudioFormat format;
  format.formatTag = tag;
  format.channels = static_cast<std::uint16_t>(channels);
  format.samplesPerSec = static_cast<std::uint32_t>(rate);
  format.bitsPerSample = static_cast<std::uint16_t>(bits);
  // Bytes in one frame across all channels: 2 channels of 16 bits give 4, so 44100 Hz comes to
  // 176400 bytes a second.
  format.blockAlign = static_cast<std::uint16_t>(channels * bits / 8);
  format.avgBytesPerSec = format.samplesPerSec * format.blockAlign;
  return format;
}
}  // namespace

AudioFormat AudioFormat::Pcm(int channels, int samplesPerSec, int bitsPerSample) {
  return Make(kAudioFormatPcm, channels, samplesPerSec, bitsPerSample);
}

AudioFormat AudioFormat::Float(int channels, int samplesPerSec) {
  return Make(kAudioFormatFloat, channels, samplesPerSec, 32);
}

bool AudioFormat::IsPlayable() const {
  if (formatTag == kAudioFormatPcm) {
    if (bitsPerSample != 8 && bitsPerSample != 16) return false;
  } else if (formatTag == kAudioFormatFloat) {
    if (bitsPerSample != 32) return false;
  } else {
    return false;
  }
  if (channels < 1 || channels > kMaxFormatChannels) return false;
  if (samplesPerSec < kMinRate || samplesPerSec > kMaxRate) return false;
  // The mixer steps through sample data by blockAlign, so a value that disagrees with the sample
  // layout would make it read the wrong bytes.
  if (blockAlign != channels * (bitsPerSample / 8)) return false;
  return avgBytesPerSec == samplesPerSec * blockAlign;
}

std::uint32_t DefaultChannelMask(int channels) {
  switch (channels) {
    case 1: return kSpeakerMono;
    case 2: return kSpeakerStereo;
    case 4: return kSpeakerStereo | kSpeakerBackLeft | kSpeakerBackRight;
    case 6: return kSpeaker5Point1;
    default: return 0;
  }
}

}  // namespace platform
