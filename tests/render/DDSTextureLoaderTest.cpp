#include "render/assets/DDSTextureLoader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "platform/HeadlessGpu.h"
#include "render/DDSTestFiles.h"
#include "SourceRoot.h"

// The files under fixtures/dds were written by ImageMagick 6.9.11 (Debian), in that folder:
//   convert -size 8x8 gradient:"rgba(255,0,0,1)-rgba(0,0,255,0.5)" -define dds:compression=none -define dds:mipmaps=0 bgra8x8.dds
//   convert -size 8x8 gradient:"rgba(255,0,0,1)-rgba(0,0,255,0.5)" -define dds:compression=none -define dds:mipmaps=3 bgra8x8_mips.dds
//   convert -size 8x8 gradient:red-blue -define dds:compression=none -define dds:mipmaps=0 rgb24_8x8.dds
//   convert -size 8x8 gradient:red-blue -define dds:compression=dxt1 -define dds:mipmaps=3 dxt1_8x8_mips.dds
//   convert -size 6x5 gradient:red-blue -define dds:compression=dxt1 -define dds:mipmaps=0 dxt1_6x5.dds
//   convert -size 4x4 gradient:"rgba(255,0,0,1)-rgba(0,0,255,0.5)" -define dds:compression=dxt5 -define dds:mipmaps=0 dxt5_4x4.dds
//   convert -size 8x8 gradient:"rgba(255,0,0,1)-rgba(0,0,255,0.5)" -define dds:compression=dxt5 -define dds:mipmaps=3 dxt5_8x8_mips.dds
// That tool writes neither DXT2/3/4, cube maps, volumes nor the DX10 extension; those files
// are made here by MakeDds (DDSTestFiles.h).

namespace {

using namespace dds_test;
using platform::GpuFormat;
using platform::GpuResource;
using platform::GpuShaderResourceView;

const std::filesystem::path kFixtures = SourceRoot() / "tests/render/fixtures/dds";

std::vector<std::uint8_t> ReadFixture(const char* name) {
  std::ifstream in(kFixtures / name, std::ios::binary);
  EXPECT_TRUE(in) << name;
  return std::vector<std::uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

struct Loaded {
  DDSResult::Code result = DDSResult::E_FAIL;
  std::unique_ptr<GpuResource> texture;
  std::unique_ptr<GpuShaderResourceView> view;
  DDSAlphaMode alpha = DDSAlphaMode::Unknown;
};

Loaded Load(platform::GpuDevice& device, const std::vector<std::uint8_t>& file) {
  Loaded out;
  out.result = CreateDDSTextureFromMemory(&device, file.data(), file.size(), &out.texture, &out.view, &out.alpha);
  return out;
}

const platform::GpuTexture2DDesc& Desc2D(const GpuResource& texture) {
  return static_cast<const platform::GpuTexture2D&>(texture).GetDesc();
}

// The uploaded bytes of one subresource are the file's bytes at the offset.
void ExpectUploaded(GpuResource* texture, std::uint32_t subresource, const std::vector<std::uint8_t>& file,
                    std::size_t offset, std::size_t size) {
  const std::span<std::uint8_t> bytes = platform::HeadlessGpuBytes(texture, subresource);
  ASSERT_EQ(bytes.size(), size) << "subresource " << subresource;
  ASSERT_LE(offset + size, file.size());
  EXPECT_EQ(0, std::memcmp(bytes.data(), file.data() + offset, size)) << "subresource " << subresource;
}

struct FixtureCase {
  const char* file;
  GpuFormat format;
  std::uint32_t width;
  std::uint32_t height;
  std::vector<std::size_t> levelBytes;  // one per mip level
  DDSAlphaMode alpha;
};

TEST(DDSTextureLoader, LoadsToolWrittenFilesWithTheirFormatSizeAndMips) {
  const FixtureCase cases[] = {
      {"bgra8x8.dds", GpuFormat::B8G8R8A8_Unorm, 8, 8, {256}, DDSAlphaMode::Unknown},
      {"bgra8x8_mips.dds", GpuFormat::B8G8R8A8_Unorm, 8, 8, {256, 64, 16, 4}, DDSAlphaMode::Unknown},
      {"dxt1_8x8_mips.dds", GpuFormat::BC1_Unorm, 8, 8, {32, 8, 8, 8}, DDSAlphaMode::Unknown},
      {"dxt1_6x5.dds", GpuFormat::BC1_Unorm, 6, 5, {32}, DDSAlphaMode::Unknown},
      {"dxt5_4x4.dds", GpuFormat::BC3_Unorm, 4, 4, {16}, DDSAlphaMode::Straight},
      {"dxt5_8x8_mips.dds", GpuFormat::BC3_Unorm, 8, 8, {64, 16, 16, 16}, DDSAlphaMode::Straight},
  };
  for (const FixtureCase& c : cases) {
    SCOPED_TRACE(c.file);
    platform::HeadlessGpuDevice device;
    const std::vector<std::uint8_t> file = ReadFixture(c.file);
    Loaded loaded = Load(device, file);
    ASSERT_EQ(loaded.result, DDSResult::S_OK);
    ASSERT_TRUE(loaded.texture && loaded.view);
    ASSERT_EQ(loaded.texture->GetKind(), platform::GpuResourceKind::Texture2D);
    const platform::GpuTexture2DDesc& desc = Desc2D(*loaded.texture);
    EXPECT_EQ(desc.format, c.format);
    EXPECT_EQ(desc.width, c.width);
    EXPECT_EQ(desc.height, c.height);
    EXPECT_EQ(desc.mipLevels, c.levelBytes.size());
    EXPECT_EQ(desc.arraySize, 1u);
    EXPECT_EQ(desc.usage, platform::GpuUsage::Default);
    EXPECT_EQ(desc.bindFlags, platform::GpuBind::ShaderResource);
    EXPECT_EQ(desc.cpuAccessFlags, 0u);
    EXPECT_EQ(loaded.view->GetResource(), loaded.texture.get());
    EXPECT_EQ(loaded.view->GetDesc().dimension, platform::GpuViewDimension::Texture2D);
    EXPECT_EQ(loaded.view->GetDesc().mipLevels, c.levelBytes.size());
    EXPECT_EQ(loaded.alpha, c.alpha);

    std::size_t offset = kDDSHeaderEnd;
    for (std::uint32_t level = 0; level < c.levelBytes.size(); ++level) {
      ExpectUploaded(loaded.texture.get(), level, file, offset, c.levelBytes[level]);
      offset += c.levelBytes[level];
    }
    EXPECT_EQ(offset, file.size());
  }
}

TEST(DDSTextureLoader, TwentyFourBitFileIsNotSupported) {
  platform::HeadlessGpuDevice device;
  const Loaded loaded = Load(device, ReadFixture("rgb24_8x8.dds"));
  EXPECT_EQ(loaded.result, DDSResult::NotSupported);
  EXPECT_FALSE(loaded.texture);
  EXPECT_FALSE(loaded.view);
}

TEST(DDSTextureLoader, CubeMapsLoadSixFacesOfEveryLevel) {
  DdsLayout legacy;
  legacy.mips = 2;
  legacy.caps2 = kCubeAllFaces;
  legacy.pixelBytes = 6 * (64 + 16);

  DdsLayout extended = legacy;
  extended.dx10 = true;
  extended.miscFlag = 0x4;

  for (const DdsLayout& layout : {legacy, extended}) {
    SCOPED_TRACE(layout.dx10 ? "DX10" : "legacy");
    platform::HeadlessGpuDevice device;
    const std::vector<std::uint8_t> file = MakeDds(layout);
    Loaded loaded = Load(device, file);
    ASSERT_EQ(loaded.result, DDSResult::S_OK);
    const platform::GpuTexture2DDesc& desc = Desc2D(*loaded.texture);
    EXPECT_EQ(desc.arraySize, 6u);
    EXPECT_EQ(desc.mipLevels, 2u);
    EXPECT_EQ(desc.miscFlags, platform::GpuResourceMisc::TextureCube);
    EXPECT_EQ(loaded.view->GetDesc().dimension, platform::GpuViewDimension::TextureCube);
    const std::size_t start = layout.dx10 ? kDDSHeaderDX10End : kDDSHeaderEnd;
    // Face 3, level 1: subresource 3 * 2 + 1, after three whole faces and face 3's level 0.
    ExpectUploaded(loaded.texture.get(), 7, file, start + 3 * 80 + 64, 16);
    ExpectUploaded(loaded.texture.get(), 10, file, start + 5 * 80, 64);
  }
}

TEST(DDSTextureLoader, ExtendedHeaderMakesArraysLinesAndVolumes) {
  platform::HeadlessGpuDevice device;

  DdsLayout array;  // three 4x4 items of two levels
  array.dx10 = true;
  array.arraySize = 3;
  array.mips = 2;
  array.pixelBytes = 3 * (64 + 16);
  const std::vector<std::uint8_t> arrayFile = MakeDds(array);
  const Loaded arrayLoaded = Load(device, arrayFile);
  ASSERT_EQ(arrayLoaded.result, DDSResult::S_OK);
  EXPECT_EQ(Desc2D(*arrayLoaded.texture).format, GpuFormat::R8G8B8A8_Unorm);
  EXPECT_EQ(Desc2D(*arrayLoaded.texture).arraySize, 3u);
  EXPECT_EQ(arrayLoaded.view->GetDesc().dimension, platform::GpuViewDimension::Texture2DArray);
  EXPECT_EQ(arrayLoaded.view->GetDesc().arraySize, 3u);
  ExpectUploaded(arrayLoaded.texture.get(), 2 * 2 + 1, arrayFile, kDDSHeaderDX10End + 2 * 80 + 64, 16);

  DdsLayout line;  // 1D: a texture one texel high
  line.dx10 = true;
  line.dimension = 2;
  line.flags = kFlagsTexture & ~kFlagHeight;
  line.width = 8;
  line.height = 0;
  line.pixelBytes = 32;
  const std::vector<std::uint8_t> lineFile = MakeDds(line);
  const Loaded lineLoaded = Load(device, lineFile);
  ASSERT_EQ(lineLoaded.result, DDSResult::S_OK);
  EXPECT_EQ(Desc2D(*lineLoaded.texture).width, 8u);
  EXPECT_EQ(Desc2D(*lineLoaded.texture).height, 1u);
  ExpectUploaded(lineLoaded.texture.get(), 0, lineFile, kDDSHeaderDX10End, 32);

  DdsLayout volume;  // 4x4x2, then 2x2x1
  volume.dx10 = true;
  volume.dimension = 4;
  volume.flags = kFlagsTexture | kFlagVolume;
  volume.depth = 2;
  volume.mips = 2;
  volume.pixelBytes = 128 + 16;
  const std::vector<std::uint8_t> volumeFile = MakeDds(volume);
  const Loaded volumeLoaded = Load(device, volumeFile);
  ASSERT_EQ(volumeLoaded.result, DDSResult::S_OK);
  ASSERT_EQ(volumeLoaded.texture->GetKind(), platform::GpuResourceKind::Texture3D);
  const auto& desc3 = static_cast<platform::GpuTexture3D&>(*volumeLoaded.texture).GetDesc();
  EXPECT_EQ(desc3.depth, 2u);
  EXPECT_EQ(desc3.mipLevels, 2u);
  EXPECT_EQ(volumeLoaded.view->GetDesc().dimension, platform::GpuViewDimension::Texture3D);
  ExpectUploaded(volumeLoaded.texture.get(), 0, volumeFile, kDDSHeaderDX10End, 128);
  ExpectUploaded(volumeLoaded.texture.get(), 1, volumeFile, kDDSHeaderDX10End + 128, 16);

  volume.dx10 = false;  // the legacy header's volume flag alone
  const Loaded legacyVolume = Load(device, MakeDds(volume));
  ASSERT_EQ(legacyVolume.result, DDSResult::S_OK);
  ASSERT_EQ(legacyVolume.texture->GetKind(), platform::GpuResourceKind::Texture3D);
  EXPECT_EQ(static_cast<platform::GpuTexture3D&>(*legacyVolume.texture).GetDesc().format,
            GpuFormat::B8G8R8A8_Unorm);
}

struct Patch {
  std::size_t offset;
  std::uint32_t value;
};

struct DdsCorruption {
  const char* name;
  std::vector<Patch> patches;
  std::size_t truncateTo;  // 0: keep the length
  DDSResult::Code expected;
};

void ExpectRejected(const std::vector<std::uint8_t>& valid, const DdsCorruption& c) {
  SCOPED_TRACE(c.name);
  std::vector<std::uint8_t> file = valid;
  for (const Patch& p : c.patches) PatchU32(file, p.offset, p.value);
  if (c.truncateTo) file.resize(c.truncateTo);
  // A copy of exactly the remaining bytes, so reading one byte past them is caught.
  std::unique_ptr<std::uint8_t[]> exact(new std::uint8_t[file.size()]);
  std::memcpy(exact.get(), file.data(), file.size());
  platform::HeadlessGpuDevice device;
  std::unique_ptr<GpuResource> texture;
  std::unique_ptr<GpuShaderResourceView> view;
  DDSAlphaMode alpha = DDSAlphaMode::Premultiplied;
  EXPECT_EQ(CreateDDSTextureFromMemory(&device, exact.get(), file.size(), &texture, &view, &alpha), c.expected);
  EXPECT_FALSE(texture);
  EXPECT_FALSE(view);
  EXPECT_EQ(alpha, DDSAlphaMode::Unknown);
  EXPECT_EQ(device.GetStats().Created(platform::HeadlessObjectKind::Texture2D), 0u);
}

// Header offsets in the file (after the four-byte magic).
constexpr std::size_t kDdsSize = 4, kFlags = 8, kHeight = 12, kWidth = 16, kDdsDepth = 24, kMips = 28;
constexpr std::size_t kPfFlags = 80, kPfFourCC = 84, kRedMask = 92, kCaps2 = 112;
constexpr std::size_t kDxgiFormat = 128, kDimension = 132, kMisc = 136, kArraySize = 140;

TEST(DDSTextureLoader, MalformedLegacyHeadersAreRejected) {
  const std::vector<std::uint8_t> valid = ReadFixture("bgra8x8_mips.dds");  // 8x8, four levels, 468 bytes
  ASSERT_EQ(valid.size(), 468u);
  const DdsCorruption cases[] = {
      {"127 bytes", {}, 127, DDSResult::E_FAIL},
      {"bad magic", {{0, FourCC("DDSX")}}, 0, DDSResult::E_FAIL},
      {"header size 123", {{kDdsSize, 123}}, 0, DDSResult::E_FAIL},
      {"DX10 announced in 147 bytes", {{kPfFlags, 0x4}, {kPfFourCC, FourCC("DX10")}}, 147, DDSResult::E_FAIL},
      {"last level one byte short", {}, 467, DDSResult::HandleEof},
      {"a fifth level past the end", {{kMips, 5}}, 0, DDSResult::HandleEof},
      {"16384 square in a few bytes", {{kWidth, 16384}, {kHeight, 16384}}, 0, DDSResult::HandleEof},
      {"16 mip levels", {{kMips, 16}}, 0, DDSResult::NotSupported},
      {"width 16385", {{kWidth, 16385}}, 0, DDSResult::NotSupported},
      {"height of all ones", {{kHeight, 0xFFFFFFFF}}, 0, DDSResult::NotSupported},
      {"unknown red mask", {{kRedMask, 0xF0}}, 0, DDSResult::NotSupported},
      {"unknown four letters", {{kPfFlags, 0x4}, {kPfFourCC, FourCC("DXT9")}}, 0, DDSResult::NotSupported},
      {"cube with five faces", {{kCaps2, 0x200 | 0x7C00}}, 0, DDSResult::NotSupported},
      {"cube with six faces too short", {{kCaps2, kCubeAllFaces}}, 0, DDSResult::HandleEof},
      {"volume deeper than 2048", {{kFlags, kFlagsTexture | kFlagVolume}, {kDdsDepth, 2049}}, 0,
       DDSResult::NotSupported},
      {"volume past the end", {{kFlags, kFlagsTexture | kFlagVolume}, {kDdsDepth, 2}}, 0, DDSResult::HandleEof},
  };
  for (const DdsCorruption& c : cases) ExpectRejected(valid, c);
}

TEST(DDSTextureLoader, MalformedExtendedHeadersAreRejected) {
  DdsLayout layout;  // 4x4 R8G8B8A8, one level
  layout.dx10 = true;
  const std::vector<std::uint8_t> valid = MakeDds(layout);
  {
    platform::HeadlessGpuDevice device;
    ASSERT_EQ(Load(device, valid).result, DDSResult::S_OK);
  }
  const DdsCorruption cases[] = {
      {"147 bytes", {}, 147, DDSResult::E_FAIL},
      {"array size 0", {{kArraySize, 0}}, 0, DDSResult::InvalidData},
      {"format 0", {{kDxgiFormat, 0}}, 0, DDSResult::NotSupported},
      {"format 200", {{kDxgiFormat, 200}}, 0, DDSResult::NotSupported},
      {"palette format P8", {{kDxgiFormat, 113}}, 0, DDSResult::NotSupported},
      {"format AI44", {{kDxgiFormat, 111}}, 0, DDSResult::NotSupported},
      {"dimension 5", {{kDimension, 5}}, 0, DDSResult::NotSupported},
      {"1D with a height of 4", {{kDimension, 2}}, 0, DDSResult::InvalidData},
      {"3D without the volume flag", {{kDimension, 4}}, 0, DDSResult::InvalidData},
      {"3D array of two", {{kDimension, 4}, {kFlags, kFlagsTexture | kFlagVolume}, {kArraySize, 2}}, 0,
       DDSResult::NotSupported},
      {"array of 2049", {{kArraySize, 2049}}, 0, DDSResult::NotSupported},
      {"array of two past the end", {{kArraySize, 2}}, 0, DDSResult::HandleEof},
      // Six times this wraps to 2 in 32 bits.
      {"cube count that wraps", {{kMisc, 0x4}, {kArraySize, 0x2AAAAAAB}}, 0, DDSResult::NotSupported},
      {"array of two cubes", {{kMisc, 0x4}, {kArraySize, 2}}, 0, DDSResult::NotSupported},
  };
  for (const DdsCorruption& c : cases) ExpectRejected(valid, c);
}

TEST(DDSTextureLoader, ArgumentsAreCheckedAndOutputsCleared) {
  platform::HeadlessGpuDevice device;
  const std::vector<std::uint8_t> file = ReadFixture("dxt5_4x4.dds");
  std::unique_ptr<GpuResource> texture;
  std::unique_ptr<GpuShaderResourceView> view;
  DDSAlphaMode alpha = DDSAlphaMode::Custom;

  EXPECT_EQ(CreateDDSTextureFromMemory(nullptr, file.data(), file.size(), &texture, &view, &alpha),
            DDSResult::E_INVALIDARG);
  EXPECT_EQ(alpha, DDSAlphaMode::Unknown);
  EXPECT_EQ(CreateDDSTextureFromMemory(&device, nullptr, file.size(), &texture, &view, nullptr),
            DDSResult::E_INVALIDARG);
  EXPECT_EQ(CreateDDSTextureFromMemory(&device, file.data(), file.size(), nullptr, nullptr, &alpha),
            DDSResult::E_INVALIDARG);
  // The view names its texture by plain pointer, so a view alone is refused.
  EXPECT_EQ(CreateDDSTextureFromMemory(&device, file.data(), file.size(), nullptr, &view, &alpha),
            DDSResult::E_INVALIDARG);

  // The texture alone, with no alpha mode asked for.
  ASSERT_EQ(CreateDDSTextureFromMemory(&device, file.data(), file.size(), &texture, nullptr, nullptr),
            DDSResult::S_OK);
  ASSERT_TRUE(texture);
  EXPECT_EQ(device.GetStats().Created(platform::HeadlessObjectKind::ShaderResourceView), 0u);

  // A failure empties outputs that held something.
  ASSERT_EQ(CreateDDSTextureFromMemory(&device, file.data(), file.size(), &texture, &view, &alpha), DDSResult::S_OK);
  EXPECT_EQ(CreateDDSTextureFromMemory(&device, file.data(), 127, &texture, &view, &alpha), DDSResult::E_FAIL);
  EXPECT_FALSE(view);
  EXPECT_FALSE(texture);
}

TEST(DDSTextureLoader, AlphaModeFollowsTheFourLettersOrTheExtension) {
  struct Case {
    const char* name;
    DdsLayout layout;
    GpuFormat format;
    DDSAlphaMode alpha;
  };
  auto compressed = [](std::uint32_t fourCC, std::size_t blockBytes) {
    DdsLayout l;
    l.pfFlags = 0x4;
    l.fourCC = fourCC;
    l.bits = 0;
    l.pixelBytes = blockBytes;
    return l;
  };
  auto extended = [](std::uint32_t miscFlags2) {
    DdsLayout l;
    l.dx10 = true;
    l.miscFlags2 = miscFlags2;
    return l;
  };
  const Case cases[] = {
      {"DXT1", compressed(FourCC("DXT1"), 8), GpuFormat::BC1_Unorm, DDSAlphaMode::Unknown},
      {"DXT2", compressed(FourCC("DXT2"), 16), GpuFormat::BC2_Unorm, DDSAlphaMode::Premultiplied},
      {"DXT3", compressed(FourCC("DXT3"), 16), GpuFormat::BC2_Unorm, DDSAlphaMode::Straight},
      {"DXT4", compressed(FourCC("DXT4"), 16), GpuFormat::BC3_Unorm, DDSAlphaMode::Premultiplied},
      {"DXT5", compressed(FourCC("DXT5"), 16), GpuFormat::BC3_Unorm, DDSAlphaMode::Straight},
      {"DX10 opaque", extended(3), GpuFormat::R8G8B8A8_Unorm, DDSAlphaMode::Opaque},
      {"DX10 custom above other bits", extended(0x104), GpuFormat::R8G8B8A8_Unorm, DDSAlphaMode::Custom},
      {"DX10 out of range", extended(7), GpuFormat::R8G8B8A8_Unorm, DDSAlphaMode::Unknown},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    platform::HeadlessGpuDevice device;
    const std::vector<std::uint8_t> file = MakeDds(c.layout);
    Loaded loaded = Load(device, file);
    ASSERT_EQ(loaded.result, DDSResult::S_OK);
    EXPECT_EQ(Desc2D(*loaded.texture).format, c.format);
    EXPECT_EQ(loaded.alpha, c.alpha);
    ExpectUploaded(loaded.texture.get(), 0, file, file.size() - c.layout.pixelBytes, c.layout.pixelBytes);
  }
}

// The headless device with a smaller largest 2D texture, counting the attempts.
class SmallTextureDevice : public platform::GpuDevice {
public:
  explicit SmallTextureDevice(std::uint32_t largest) : largest_(largest) {}

  std::unique_ptr<platform::GpuTexture2D> CreateTexture2D(const platform::GpuTexture2DDesc& desc,
                                                          const platform::GpuSubresourceData* initial) override {
    ++attempts;
    if (desc.width > largest_ || desc.height > largest_) return nullptr;
    return inner.CreateTexture2D(desc, initial);
  }
  std::unique_ptr<platform::GpuBuffer> CreateBuffer(const platform::GpuBufferDesc& desc,
                                                    const platform::GpuSubresourceData* initial) override {
    return inner.CreateBuffer(desc, initial);
  }
  std::unique_ptr<platform::GpuTexture3D> CreateTexture3D(const platform::GpuTexture3DDesc& desc,
                                                          const platform::GpuSubresourceData* initial) override {
    return inner.CreateTexture3D(desc, initial);
  }
  std::unique_ptr<GpuShaderResourceView> CreateShaderResourceView(GpuResource* resource,
                                                                 const platform::GpuViewDesc* desc) override {
    return inner.CreateShaderResourceView(resource, desc);
  }
  std::unique_ptr<platform::GpuRenderTargetView> CreateRenderTargetView(GpuResource* resource,
                                                                       const platform::GpuViewDesc* desc) override {
    return inner.CreateRenderTargetView(resource, desc);
  }
  std::unique_ptr<platform::GpuDepthStencilView> CreateDepthStencilView(GpuResource* resource,
                                                                       const platform::GpuViewDesc* desc) override {
    return inner.CreateDepthStencilView(resource, desc);
  }
  std::unique_ptr<platform::GpuInputLayout> CreateInputLayout(const platform::GpuInputElementDesc* elements,
                                                              std::uint32_t count, const void* bytecode,
                                                              std::size_t size) override {
    return inner.CreateInputLayout(elements, count, bytecode, size);
  }
  std::unique_ptr<platform::GpuVertexShader> CreateVertexShader(const void* bytecode, std::size_t size) override {
    return inner.CreateVertexShader(bytecode, size);
  }
  std::unique_ptr<platform::GpuPixelShader> CreatePixelShader(const void* bytecode, std::size_t size) override {
    return inner.CreatePixelShader(bytecode, size);
  }
  std::unique_ptr<platform::GpuGeometryShader> CreateGeometryShader(const void* bytecode,
                                                                    std::size_t size) override {
    return inner.CreateGeometryShader(bytecode, size);
  }
  std::unique_ptr<platform::GpuBlendState> CreateBlendState(const platform::GpuBlendDesc& desc) override {
    return inner.CreateBlendState(desc);
  }
  std::unique_ptr<platform::GpuDepthStencilState> CreateDepthStencilState(
      const platform::GpuDepthStencilDesc& desc) override {
    return inner.CreateDepthStencilState(desc);
  }
  std::unique_ptr<platform::GpuRasterizerState> CreateRasterizerState(
      const platform::GpuRasterizerDesc& desc) override {
    return inner.CreateRasterizerState(desc);
  }
  std::unique_ptr<platform::GpuSamplerState> CreateSamplerState(const platform::GpuSamplerDesc& desc) override {
    return inner.CreateSamplerState(desc);
  }
  std::unique_ptr<platform::GpuQuery> CreateQuery(const platform::GpuQueryDesc& desc) override {
    return inner.CreateQuery(desc);
  }
  platform::GpuDeviceContext* GetImmediateContext() override { return inner.GetImmediateContext(); }
  platform::GpuResult GetDeviceRemovedReason() const override { return inner.GetDeviceRemovedReason(); }

  platform::HeadlessGpuDevice inner;
  int attempts = 0;

private:
  std::uint32_t largest_;
};

TEST(DDSTextureLoader, TooLargeTextureIsMadeAgainWithoutItsLargestLevels) {
  // 16384 x 4 BC1 with its whole chain of 15 levels; the device takes 8192 at most.
  DdsLayout layout;
  layout.width = 16384;
  layout.height = 4;
  layout.mips = 15;
  layout.pfFlags = 0x4;
  layout.fourCC = FourCC("DXT1");
  layout.bits = 0;
  std::vector<std::size_t> levelBytes;
  layout.pixelBytes = 0;
  for (std::uint32_t level = 0, w = 16384; level < 15; ++level, w = w > 1 ? w / 2 : 1) {
    levelBytes.push_back(std::max<std::size_t>(1, (w + 3) / 4) * 8);
    layout.pixelBytes += levelBytes.back();
  }
  const std::vector<std::uint8_t> file = MakeDds(layout);

  SmallTextureDevice device(8192);
  Loaded loaded = Load(device, file);
  ASSERT_EQ(loaded.result, DDSResult::S_OK);
  EXPECT_EQ(device.attempts, 2);
  const platform::GpuTexture2DDesc& desc = Desc2D(*loaded.texture);
  EXPECT_EQ(desc.width, 8192u);
  EXPECT_EQ(desc.height, 2u);
  EXPECT_EQ(desc.mipLevels, 14u);
  EXPECT_EQ(loaded.view->GetDesc().mipLevels, 14u);
  ExpectUploaded(loaded.texture.get(), 0, file, kDDSHeaderEnd + levelBytes[0], levelBytes[1]);

  // A single level is not tried again.
  layout.mips = 1;
  layout.pixelBytes = levelBytes[0];
  SmallTextureDevice single(8192);
  EXPECT_EQ(Load(single, MakeDds(layout)).result, DDSResult::E_FAIL);
  EXPECT_EQ(single.attempts, 1);
}

TEST(DDSTextureLoader, FillInitDataDropsLevelsAboveTheMaximum) {
  std::vector<std::uint8_t> pixels(2 * (256 + 64 + 16), 0);
  DDSInitData init;
  ASSERT_EQ(DDSFillInitData(8, 8, 1, 3, 2, GpuFormat::R8G8B8A8_Unorm, 4, pixels.data(), pixels.size(), init),
            DDSResult::S_OK);
  EXPECT_EQ(init.width, 4u);
  EXPECT_EQ(init.height, 4u);
  EXPECT_EQ(init.skipMip, 1u);  // counted once, not per item
  ASSERT_EQ(init.subresources.size(), 4u);
  EXPECT_EQ(init.subresources[0].data, pixels.data() + 256);
  EXPECT_EQ(init.subresources[0].rowPitch, 16u);
  EXPECT_EQ(init.subresources[2].data, pixels.data() + 336 + 256);
  // Nothing fits: no level is kept.
  EXPECT_EQ(DDSFillInitData(8, 8, 1, 2, 1, GpuFormat::R8G8B8A8_Unorm, 2, pixels.data(), pixels.size(), init),
            DDSResult::E_FAIL);
}

TEST(DDSTextureLoader, SurfaceSizesFollowEachFormatFamily) {
  struct Case {
    std::uint32_t format;
    std::uint32_t width, height;
    std::uint64_t rowBytes, numRows, numBytes;
  };
  const Case cases[] = {
      {71, 1, 1, 8, 1, 8},            // BC1: one block however small
      {77, 5, 5, 32, 2, 64},          // BC3: 2 x 2 blocks of 16
      {80, 8, 4, 16, 1, 16},          // BC4: 8 bytes a block
      {107, 3, 2, 8, 2, 16},          // YUY2: pairs of pixels, rounded up
      {103, 4, 4, 4, 6, 24},          // NV12: luma rows plus half as many chroma rows
      {110, 5, 2, 8, 4, 32},          // NV11: four luma samples per chroma pair
      {66, 9, 1, 2, 1, 2},            // R1: bits rounded up to bytes
      {6, 3, 2, 36, 2, 72},           // R32G32B32: 96 bits
      {115, 3, 3, 6, 3, 18},          // B4G4R4A4
      {999, 4, 4, 0, 4, 0},           // unknown: no bits
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.format);
    const DDSSurfaceInfo info = DDSGetSurfaceInfo(c.width, c.height, static_cast<GpuFormat>(c.format));
    EXPECT_EQ(info.rowBytes, c.rowBytes);
    EXPECT_EQ(info.numRows, c.numRows);
    EXPECT_EQ(info.numBytes, c.numBytes);
  }
}

TEST(DDSTextureLoader, LegacyPixelFormatsMapToTheirDeviceFormats) {
  struct Case {
    std::uint32_t flags, fourCC, bits, r, g, b, a;
    std::uint32_t format;
  };
  const Case cases[] = {
      {0x41, 0, 32, 0xFF, 0xFF00, 0xFF0000, 0xFF000000, 28},
      {0x41, 0, 32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000, 87},
      {0x40, 0, 32, 0xFF0000, 0xFF00, 0xFF, 0, 88},
      {0x41, 0, 32, 0x3FF00000, 0xFFC00, 0x3FF, 0xC0000000, 24},
      {0x40, 0, 32, 0xFFFF, 0xFFFF0000, 0, 0, 35},
      {0x40, 0, 32, 0xFFFFFFFF, 0, 0, 0, 41},
      {0x41, 0, 16, 0x7C00, 0x3E0, 0x1F, 0x8000, 86},
      {0x40, 0, 16, 0xF800, 0x7E0, 0x1F, 0, 85},
      {0x41, 0, 16, 0xF00, 0xF0, 0xF, 0xF000, 115},
      {0x40, 0, 16, 0x7C00, 0x3E0, 0x1F, 0, 0},  // five-five-five without alpha
      {0x20000, 0, 8, 0xFF, 0, 0, 0, 61},
      {0x20000, 0, 16, 0xFFFF, 0, 0, 0, 56},
      {0x20001, 0, 16, 0xFF, 0, 0, 0xFF00, 49},
      {0x2, 0, 8, 0, 0, 0, 0xFF, 65},
      {0x4, FourCC("ATI1"), 0, 0, 0, 0, 0, 80},
      {0x4, FourCC("BC4S"), 0, 0, 0, 0, 0, 81},
      {0x4, FourCC("ATI2"), 0, 0, 0, 0, 0, 83},
      {0x4, FourCC("BC5S"), 0, 0, 0, 0, 0, 84},
      {0x4, FourCC("RGBG"), 0, 0, 0, 0, 0, 68},
      {0x4, FourCC("GRGB"), 0, 0, 0, 0, 0, 69},
      {0x4, FourCC("YUY2"), 0, 0, 0, 0, 0, 107},
      {0x4, 36, 0, 0, 0, 0, 0, 11},
      {0x4, 110, 0, 0, 0, 0, 0, 13},
      {0x4, 111, 0, 0, 0, 0, 0, 54},
      {0x4, 112, 0, 0, 0, 0, 0, 34},
      {0x4, 113, 0, 0, 0, 0, 0, 10},
      {0x4, 114, 0, 0, 0, 0, 0, 41},
      {0x4, 115, 0, 0, 0, 0, 0, 16},
      {0x4, 116, 0, 0, 0, 0, 0, 2},
      {0x4, 21, 0, 0, 0, 0, 0, 87},
      {0x4, 22, 0, 0, 0, 0, 0, 88},
      {0x4, 25, 0, 0, 0, 0, 0, 86},
      {0x4, FourCC("DX10"), 0, 0, 0, 0, 0, 0},  // not a legacy format
  };
  for (const Case& c : cases) {
    DDSPixelFormat pf;
    pf.size = 32;
    pf.flags = c.flags;
    pf.fourCC = c.fourCC;
    pf.rgbBitCount = c.bits;
    pf.rBitMask = c.r;
    pf.gBitMask = c.g;
    pf.bBitMask = c.b;
    pf.aBitMask = c.a;
    EXPECT_EQ(static_cast<std::uint32_t>(DDSGetDXGIFormat(pf)), c.format)
        << "flags " << std::hex << c.flags << " fourCC " << c.fourCC << " bits " << std::dec << c.bits;
  }
}

TEST(DDSTextureLoader, EveryLegacyFormatLoadsOnTheRecorder) {
  for (const FormatSample& sample : LegacyFormatSamples()) {
    SCOPED_TRACE(sample.name);
    platform::HeadlessGpuDevice device;
    const std::vector<std::uint8_t> file = sample.File();
    Loaded loaded = Load(device, file);
    // On to the next format after a failure, so one run names every format refused.
    EXPECT_EQ(loaded.result, DDSResult::S_OK) << device.GetLastError();
    if (!loaded.texture || !loaded.view) continue;
    const platform::GpuTexture2DDesc& desc = Desc2D(*loaded.texture);
    EXPECT_EQ(desc.format, sample.format);
    EXPECT_EQ(desc.width, sample.Width());
    EXPECT_EQ(desc.height, sample.Height());
    EXPECT_EQ(loaded.view->GetDesc().format, sample.format);
    ExpectUploaded(loaded.texture.get(), 0, file, kDDSHeaderEnd, sample.pixels.size());
  }
}

}  // namespace
