// A wave file image from arbitrary bytes: the header check, and the whole load
// with the six-channel fold.

#include <cstdint>
#include <cstdlib>
#include <vector>

#include "scene/WaveAsset.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > UINT32_MAX) return 0;
  platform::AudioFormat format;
  uint32_t dataOffset = 0;
  uint32_t dataSize = 0;
  const bool parsed = ParseWaveHeader(data, static_cast<uint32_t>(size), format, dataOffset, dataSize);
  if (parsed && (static_cast<uint64_t>(dataOffset) + dataSize > size || format.avgBytesPerSec == 0)) std::abort();

  WaveAsset wave("fuzz.wav");
  const bool loaded = wave.LoadFromImage(std::vector<uint8_t>(data, data + size));
  if (loaded != (parsed && (format.channels != 6 || format.bitsPerSample == 8 || format.bitsPerSample == 16))) {
    std::abort();
  }
  if (loaded && wave.samples + wave.dataSize > wave.fileImage.data() + wave.fileImage.size()) std::abort();
  return 0;
}
