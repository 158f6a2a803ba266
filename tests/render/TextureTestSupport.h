#pragma once

// Fixtures for texture and material tests: small DDS images and a headless device with a
// texture cache that lends one bundle.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "foundation/BundleTestSupport.h"
#include "platform/HeadlessGpu.h"
#include "render/assets/TextureCache.h"
#include "tools/hotbuild/HotBuilder.h"
#include "tools/texbuild/DdsImage.h"

namespace texture_test {

using dds_image::PatchU32;

// A 32-bit BGRA DDS image whose fourth capability word (byte 120) is `capsWord`.
inline std::vector<std::uint8_t> MakeDds(std::uint32_t width, std::uint32_t height, std::uint32_t capsWord = 0) {
  std::vector<std::uint8_t> image(128 + static_cast<std::size_t>(width) * height * 4, 0x7F);
  std::memset(image.data(), 0, 128);
  std::memcpy(image.data(), "DDS ", 4);
  PatchU32(image, 4, 124);
  PatchU32(image, 8, 0x1007);  // caps, height, width, pixel format
  PatchU32(image, 12, height);
  PatchU32(image, 16, width);
  PatchU32(image, 28, 1);  // mip count
  PatchU32(image, 76, 32);
  PatchU32(image, 80, 0x41);  // RGB with alpha
  PatchU32(image, 88, 32);
  PatchU32(image, 92, 0xFF0000);
  PatchU32(image, 96, 0xFF00);
  PatchU32(image, 100, 0xFF);
  PatchU32(image, 104, 0xFF000000);
  PatchU32(image, 108, 0x1000);  // texture
  PatchU32(image, 120, capsWord);
  return image;
}

inline std::vector<std::uint8_t> Bytes(const std::string& text) { return {text.begin(), text.end()}; }

class TextureFixture : public ::testing::Test {
 protected:
  // Makes the cache lending a bundle of the builder's entries.
  void Lend(const HotBuilder& hot) {
    bundle_ = MakeBundle(hot);
    cache->AddBundle(bundle_, false);
  }

  ScopedBundleArena arena_{16};
  platform::HeadlessGpuDevice device;
  std::unique_ptr<TextureCache> cache = std::make_unique<TextureCache>(&device);
  SmartRef<BundleWrapper> bundle_;
};

}  // namespace texture_test
