#include "scene/WaveAsset.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <utility>

#include "foundation/File.h"
#include "foundation/LittleEndian.h"
#include "foundation/Strings.h"
#include "scene/SoundCache.h"

namespace {

void WriteU16(uint8_t* p, uint16_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}
bool TagIs(const uint8_t* p, const char* tag) { return std::memcmp(p, tag, 4) == 0; }

constexpr uint16_t kFormatTagPcm = 1;
constexpr uint32_t kFormatOffset = 20;

}  // namespace

bool ParseWaveHeader(const uint8_t* image, uint32_t size, platform::AudioFormat& format, uint32_t& dataOffset,
                     uint32_t& dataSize, uint32_t fileSize) {
  if (image == nullptr || size < WaveAsset::kMinimumFileSize) return false;
  if (!TagIs(image, "RIFF") || !TagIs(image + 8, "WAVE") || !TagIs(image + 12, "fmt ")) return false;
  // Offsets are 64-bit: a chunk size near 4 GiB must not wrap past the checks.
  const uint64_t imageSize = size;
  const uint64_t formatSize = ReadU32(image + 16);
  if (formatSize < 14) return false;
  // The format record itself, then the next chunk's tag and size, must be present.
  uint64_t chunk = kFormatOffset + formatSize;
  if (chunk + 8 > imageSize) return false;

  platform::AudioFormat read;
  const uint8_t* f = image + kFormatOffset;
  read.formatTag = ReadU16(f);
  read.channels = ReadU16(f + 2);
  read.samplesPerSec = ReadU32(f + 4);
  read.avgBytesPerSec = ReadU32(f + 8);
  read.blockAlign = ReadU16(f + 12);
  // A 14-byte record has no sample size; PCM needs one.
  if (formatSize >= 16) {
    read.bitsPerSample = ReadU16(f + 14);
  } else if (read.formatTag == kFormatTagPcm) {
    return false;
  } else {
    read.bitsPerSample = 0;
  }
  // The duration divides by it.
  if (read.avgBytesPerSec == 0) return false;

  if (TagIs(image + chunk, "PAAD")) {
    const uint64_t padding = ReadU32(image + chunk + 4);
    chunk += 8 + padding;
    if (chunk + 8 > imageSize) return false;
  }
  if (!TagIs(image + chunk, "data")) return false;
  const uint64_t samplesSize = ReadU32(image + chunk + 4);
  const uint64_t samplesOffset = chunk + 8;
  const uint64_t limit = fileSize != 0 ? std::max<uint64_t>(fileSize, imageSize) : imageSize;
  if (samplesOffset + samplesSize > limit) return false;

  format = read;
  dataOffset = static_cast<uint32_t>(samplesOffset);
  dataSize = static_cast<uint32_t>(samplesSize);
  return true;
}

WaveAsset::WaveAsset(std::string name, const SoundCache& cache) : CachedAsset(std::move(name)) {
  if (!LoadFromBundles(cache)) LoadFromFile();
}

WaveAsset::WaveAsset(std::string name) : CachedAsset(std::move(name)) {}

WaveAsset::~WaveAsset() = default;

bool WaveAsset::LoadFromBundles(const SoundCache& cache) {
  SmartRef<BundleWrapper> holder;
  const BundleLookup lookup = cache.LoadFromBundles(GetFileName(name), holder);
  if (lookup.data == nullptr) return false;
  // Found in a bundle: it is this wave, loaded or not; the disk is not tried.
  platform::AudioFormat read;
  uint32_t offset = 0;
  uint32_t length = 0;
  // The samples are used in place, so a compressed entry cannot serve. The header is
  // read only as far as the bundle holds it, 72 + D must fit the entry's size, and the
  // D samples must lie in the bundle.
  const uint32_t headerBytes = std::min(lookup.primaryBytes, lookup.size);
  if (!lookup.compressed && ParseWaveHeader(lookup.primary, headerBytes, read, offset, length, lookup.size) &&
      offset == kBundleDataOffset && length <= lookup.dataBytes) {
    format = read;
    dataOffset = offset;
    dataSize = length;
    samples = lookup.data;
    duration = static_cast<float>(dataSize) / static_cast<float>(read.avgBytesPerSec);
    bundle_ = std::move(holder);
    loaded = true;
  } else {
    Clear();
  }
  return true;
}

bool WaveAsset::LoadFromFile() {
  std::unique_ptr<File> file = AssetCache::OpenFromDisk(name);
  if (file == nullptr) return false;
  const int32_t size = file->GetSize();
  if (size < static_cast<int32_t>(kMinimumFileSize)) {
    file->Close();
    return false;
  }
  std::vector<uint8_t> image(static_cast<size_t>(size));
  // A read that delivers nothing has already been reported by File.
  const int32_t got = file->Read(image.data(), size);
  file->Close();
  if (got != size) return false;
  return LoadFromImage(std::move(image));
}

bool WaveAsset::LoadFromImage(std::vector<uint8_t> image) {
  Clear();
  if (image.size() < kMinimumFileSize || image.size() > UINT32_MAX) return false;
  fileImage = std::move(image);
  imageSize = static_cast<uint32_t>(fileImage.size());
  platform::AudioFormat read;
  if (!ParseWaveHeader(fileImage.data(), imageSize, read, dataOffset, dataSize)) {
    Clear();
    return false;
  }
  format = read;
  samples = fileImage.data() + dataOffset;
  duration = static_cast<float>(dataSize) / static_cast<float>(read.avgBytesPerSec);
  if (read.channels == 6 && !FoldSixChannels()) {
    Clear();
    return false;
  }
  loaded = true;
  return true;
}

bool WaveAsset::FoldSixChannels() {
  platform::AudioFormat& f = *format;
  uint8_t* data = fileImage.data() + dataOffset;
  // Whole frames only: a trailing partial frame would read past the samples.
  if (f.bitsPerSample == 16) {
    const uint32_t frames = dataSize / 12;
    for (uint32_t i = 0; i < frames; ++i) {
      const uint8_t* in = data + static_cast<size_t>(i) * 12;
      const int frontLeft = static_cast<int16_t>(ReadU16(in));
      const int frontRight = static_cast<int16_t>(ReadU16(in + 2));
      const int centre = static_cast<int16_t>(ReadU16(in + 4));
      uint8_t* out = data + static_cast<size_t>(i) * 4;
      // Integer division truncates toward zero.
      WriteU16(out, static_cast<uint16_t>(static_cast<int16_t>((frontLeft + centre) / 2)));
      WriteU16(out + 2, static_cast<uint16_t>(static_cast<int16_t>((frontRight + centre) / 2)));
    }
    dataSize = frames * 4;
  } else if (f.bitsPerSample == 8) {
    const uint32_t frames = dataSize / 6;
    for (uint32_t i = 0; i < frames; ++i) {
      const uint8_t* in = data + static_cast<size_t>(i) * 6;
      const unsigned frontLeft = in[0];
      const unsigned frontRight = in[1];
      const unsigned centre = in[2];
      uint8_t* out = data + static_cast<size_t>(i) * 2;
      out[0] = static_cast<uint8_t>((frontLeft + centre) / 2);
      out[1] = static_cast<uint8_t>((frontRight + centre) / 2);
    }
    dataSize = frames * 2;
  } else {
    return false;
  }
  f.channels = 2;
  f.avgBytesPerSec /= 3;
  f.blockAlign = static_cast<uint16_t>(f.blockAlign / 3);
  return true;
}

void WaveAsset::Clear() {
  loaded = false;
  fileImage.clear();
  fileImage.shrink_to_fit();
  samples = nullptr;
  imageSize = 0;
  dataOffset = 0;
  dataSize = 0;
  format.reset();
  duration = 0.0f;
  bundle_.Release();
}
