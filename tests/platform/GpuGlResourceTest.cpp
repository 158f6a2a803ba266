// Textures, the swap chain and the factory of the GL device.

#include "GpuGlFixture.h"
#include "platform/HeadlessWindow.h"

using namespace platform;

namespace {

// Derives from the fixture without adding to it, so these tests run under a suite name of their
// own and work with the fixture's device_, context_ and swapChain_.
class GpuGlResource : public GpuGlTest {};

// Expected colours are packed by Rgba, the same form in which Texel returns a pixel, so one
// integer comparison covers the whole pixel.
constexpr std::uint32_t kResourceRed = Rgba(255, 0, 0);
constexpr std::uint32_t kGreen = Rgba(0, 255, 0);
constexpr std::uint32_t kBlue = Rgba(0, 0, 255);
constexpr std::uint32_t kWhite = Rgba(255, 255, 255);

}  // namespace

TEST_F(GpuGlResource, TextureRowZeroIsTheTopAndSlotsMapToTheSamplersUnit) {
  struct Case {
    GpuFormat format;
    bool bgra;
  };
  // Both byte orders carry the same picture, so the four expected colours below do not depend on
  // the format.
  for (const Case& c : {Case{GpuFormat::R8G8B8A8_Unorm, false}, Case{GpuFormat::B8G8R8A8_Unorm, true}}) {
    SCOPED_TRACE(c.bgra ? "BGRA" : "RGBA");
    // Top row red, green; bottom row blue, white; rows padded to 12 bytes.
    const std::uint8_t r = 255, b = 0;
    // The first texel is 255, 0, 0, 255 in RGBA and 0, 0, 255, 255 in BGRA: red either way. Green
    // and white have the same bytes in both orders, so r and b are swapped in the red and blue
    // texels alone.
    std::vector<std::uint8_t> texels = {
        c.bgra ? b : r, 0, c.bgra ? r : b, 255, 0, 255, 0, 255, 0xEE, 0xEE, 0xEE, 0xEE,
        c.bgra ? r : b, 0, c.bgra ? b : r, 255, 255, 255, 255, 255, 0xEE, 0xEE, 0xEE, 0xEE,
    };
    GpuTexture2DDesc desc;
    desc.width = 2;
    desc.height = 2;
    desc.format = c.format;
    desc.usage = GpuUsage::Immutable;
    desc.bindFlags = GpuBind::ShaderResource;
    // A row holds 2 x 4 = 8 bytes of texels and 4 of padding. An upload that ignored the pitch of
    // 12 would start the second row on the 0xEE bytes.
    const GpuSubresourceData data{texels.data(), 12, 0};
    auto texture = device_->CreateTexture2D(desc, &data);
    ASSERT_NE(texture, nullptr);
    auto view = device_->CreateShaderResourceView(texture.get(), nullptr);
    ASSERT_NE(view, nullptr);
    // Texture slot 2 and sampler slot 1 meet on unit 0; a linear sampler sits in slot 0.
    auto ps = PixelShader(kTexturePs, {{"gTexture", 0, 2, 1, GpuViewDimension::Texture2D}});
    auto point = PointSampler();
    // Slot 0 gets a sampler that would spoil the result. With linear filtering, pixel 20 of 64
    // falls at 20.5 / 64 x 2 - 0.5 = 0.14 in texel units, which mixes some green into the red, so
    // the exact comparison tells which sampler the unit used.
    GpuSamplerDesc linearDesc;
    auto linear = device_->CreateSamplerState(linearDesc);
    GpuSamplerState* samplers[] = {linear.get(), point.get()};
    GpuShaderResourceView* raw = view.get();
    context_->SetSamplers(GpuShaderStage::Pixel, 0, 2, samplers);
    context_->SetShaderResources(GpuShaderStage::Pixel, 2, 1, &raw);
    const auto bytes = DrawQuad(ps.get());
    // The middle of the quad is at 32, so 20 and 44 fall on either side of it. Red and green are
    // row 0 of the upload; finding them at y = 20 shows that row 0 is the top.
    EXPECT_EQ(Texel(bytes, kSize, 20, 20), kResourceRed);
    EXPECT_EQ(Texel(bytes, kSize, 44, 20), kGreen);
    EXPECT_EQ(Texel(bytes, kSize, 20, 44), kBlue);
    EXPECT_EQ(Texel(bytes, kSize, 44, 44), kWhite);
  }
}

TEST_F(GpuGlResource, CubeFacesKeepDirect3DOrderAndOrientation) {
  // Face f: top row (40f + 10, 255, 0), bottom row (40f + 10, 0, 255).
  std::vector<std::vector<std::uint8_t>> faces(6);
  // One entry per face, in face order; with a single mip the face number is the subresource
  // number. The entries point into faces, which is sized beforehand and must live until
  // CreateTexture2D has returned.
  std::vector<GpuSubresourceData> data(6);
  for (std::uint32_t f = 0; f < 6; ++f) {
    // Gives 10, 50, 90, 130, 170 and 210, so red alone tells the face and still fits in a byte,
    // while green or blue tells the row.
    const auto red = static_cast<std::uint8_t>(40 * f + 10);
    faces[f] = {red, 255, 0, 255, red, 255, 0, 255, red, 0, 255, 255, red, 0, 255, 255};
    data[f] = {faces[f].data(), 8, 0};
  }
  GpuTexture2DDesc desc;
  desc.width = 2;
  desc.height = 2;
  desc.arraySize = 6;
  desc.format = GpuFormat::R8G8B8A8_Unorm;
  desc.bindFlags = GpuBind::ShaderResource;
  // The flag makes the six layers one cube; the null view description below then yields a cube
  // view.
  desc.miscFlags = GpuResourceMisc::TextureCube;
  auto cube = device_->CreateTexture2D(desc, data.data());
  ASSERT_NE(cube, nullptr);
  auto view = device_->CreateShaderResourceView(cube.get(), nullptr);
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(view->GetDesc().dimension, GpuViewDimension::TextureCube);
  // The pixel's column picks one of four directions, 16 pixels each. The offset of 0.5 lands in
  // the middle of a texel row: for (1, 0.5, 0) the face's vertical coordinate is (1 - 0.5) / 2 =
  // 0.25, the upper of two rows. Horizontally the directions hit the centre of the face, where the
  // columns on both sides hold the same colour.
  const char* ps = R"(#version 450
layout(location = 0) in vec2 uv;
layout(location = 0) out vec4 target;
layout(binding = 0) uniform samplerCube gCube;
void main() {
  const vec3 directions[4] = vec3[4](vec3(1.0, 0.5, 0.0), vec3(1.0, -0.5, 0.0), vec3(0.0, 1.0, -0.5),
                                     vec3(0.0, -1.0, -0.5));
  target = texture(gCube, directions[int(gl_FragCoord.x) / 16]);
}
)";
  auto shader = PixelShader(ps, {{"gCube", 0, 0, 0, GpuViewDimension::TextureCube}});
  auto point = PointSampler();
  GpuSamplerState* sampler = point.get();
  GpuShaderResourceView* raw = view.get();
  context_->SetSamplers(GpuShaderStage::Pixel, 0, 1, &sampler);
  context_->SetShaderResources(GpuShaderStage::Pixel, 0, 1, &raw);
  const auto bytes = DrawQuad(shader.get());
  // By 40f + 10, red 10 is face 0, 90 is face 2 and 130 is face 3. The x positions 8, 24, 40 and
  // 56 are the middles of the shader's four columns; y plays no part in it.
  EXPECT_EQ(Texel(bytes, kSize, 8, 8), Rgba(10, 255, 0)) << "+X, upper half: its top row";
  EXPECT_EQ(Texel(bytes, kSize, 24, 8), Rgba(10, 0, 255)) << "+X, lower half: its bottom row";
  EXPECT_EQ(Texel(bytes, kSize, 40, 8), Rgba(90, 255, 0)) << "+Y towards -Z: its top row";
  EXPECT_EQ(Texel(bytes, kSize, 56, 8), Rgba(130, 0, 255)) << "-Y towards -Z: its bottom row";
}

TEST_F(GpuGlResource, UpdateSubresourceWritesTheBoxAndStagingCopiesReadIt) {
  GpuTexture2DDesc desc;
  desc.width = 4;
  desc.height = 4;
  // Zero asks for the full chain, 4, 2 and 1 texels wide, which the texture reports back as 3
  // levels.
  desc.mipLevels = 0;
  desc.format = GpuFormat::R8G8B8A8_Unorm;
  desc.bindFlags = GpuBind::ShaderResource;
  auto texture = device_->CreateTexture2D(desc, nullptr);
  ASSERT_NE(texture, nullptr);
  EXPECT_EQ(texture->GetDesc().mipLevels, 3u);
  const std::uint8_t texels[] = {1, 2, 3, 4, 5, 6, 7, 8};
  // The far edges are exclusive: left 1, top 2, right 3, bottom 3 covers texels 1 and 2 of row 2,
  // which take the 8 bytes above.
  const GpuBox box{1, 2, 0, 3, 3, 1};
  context_->UpdateSubresource(texture.get(), 0, &box, texels, 8, 0);
  // Mip 1 (2 x 2), subresource 1.
  const std::uint8_t mip[] = {9, 9, 9, 9, 9, 9, 9, 9, 10, 10, 10, 10, 11, 11, 11, 11};
  // Without a box the whole level is replaced. Its second row starts at byte 8 with the value 10,
  // which is read back below.
  context_->UpdateSubresource(texture.get(), 1, nullptr, mip, 8, 0);

  GpuTexture2DDesc stagingDesc = desc;
  // States the count that the source worked out from 0, so that both textures have the same three
  // subresources for CopyResource.
  stagingDesc.mipLevels = 3;
  stagingDesc.usage = GpuUsage::Staging;
  stagingDesc.bindFlags = 0;
  stagingDesc.cpuAccessFlags = GpuCpuAccess::Read;
  auto staging = device_->CreateTexture2D(stagingDesc, nullptr);
  ASSERT_NE(staging, nullptr);
  context_->CopyResource(staging.get(), texture.get());
  GpuMappedSubresource mapped;
  ASSERT_EQ(context_->Map(staging.get(), 0, GpuMap::Read, 0, mapped), GpuResult::Ok);
  EXPECT_EQ(mapped.rowPitch, 16u);
  const auto* bytes = static_cast<const std::uint8_t*>(mapped.data);
  // Row 2 starts at byte 2 x 16 and texel 1 four bytes later. The two checks look at the first and
  // the last of the eight updated bytes, the two ends of the box.
  EXPECT_EQ(bytes[2 * 16 + 4], 1);
  EXPECT_EQ(bytes[2 * 16 + 8 + 3], 8);
  context_->Unmap(staging.get(), 0);
  // A mapping covers one subresource, so mip 1 needs a Map of its own. Its rows are 8 bytes, which
  // puts the 10 of its second row at byte 8.
  ASSERT_EQ(context_->Map(staging.get(), 1, GpuMap::Read, 0, mapped), GpuResult::Ok);
  EXPECT_EQ(static_cast<const std::uint8_t*>(mapped.data)[8], 10);
  context_->Unmap(staging.get(), 1);
  // Staging textures need read access to be read; GPU ones cannot be mapped for reading.
  EXPECT_EQ(context_->Map(texture.get(), 0, GpuMap::Read, 0, mapped), GpuResult::Failed);
}

TEST_F(GpuGlResource, CompressedBlocksUploadSampleAndReadBackUnchanged) {
  // One BC1 block: colour 0 pure red (565), colour 1 black, every index 0.
  const std::uint8_t block[8] = {0x00, 0xF8, 0x00, 0x00, 0, 0, 0, 0};
  GpuTexture2DDesc desc;
  desc.width = 4;
  desc.height = 4;
  desc.format = GpuFormat::BC1_Unorm;
  desc.bindFlags = GpuBind::ShaderResource;
  // The pitch of a compressed texture counts a row of blocks: one block of 8 bytes spans the 4
  // texels of the width.
  const GpuSubresourceData data{block, 8, 0};
  auto texture = device_->CreateTexture2D(desc, &data);
  ASSERT_NE(texture, nullptr);
  GpuTexture2DDesc stagingDesc = desc;
  stagingDesc.usage = GpuUsage::Staging;
  stagingDesc.bindFlags = 0;
  stagingDesc.cpuAccessFlags = GpuCpuAccess::Read;
  auto staging = device_->CreateTexture2D(stagingDesc, nullptr);
  ASSERT_NE(staging, nullptr);
  context_->CopyResource(staging.get(), texture.get());
  GpuMappedSubresource mapped;
  ASSERT_EQ(context_->Map(staging.get(), 0, GpuMap::Read, 0, mapped), GpuResult::Ok);
  EXPECT_EQ(mapped.rowPitch, 8u);
  // Compares the stored block itself before sampling is involved, which separates upload and copy
  // errors from shader errors.
  EXPECT_EQ(std::vector<std::uint8_t>(static_cast<const std::uint8_t*>(mapped.data),
                                      static_cast<const std::uint8_t*>(mapped.data) + 8),
            std::vector<std::uint8_t>(block, block + 8));
  context_->Unmap(staging.get(), 0);

  auto view = device_->CreateShaderResourceView(texture.get(), nullptr);
  auto ps = PixelShader(kTexturePs, {{"gTexture", 0, 0, 0, GpuViewDimension::Texture2D}});
  GpuShaderResourceView* raw = view.get();
  // No sampler is bound in this test. The block is one colour throughout, so filtering between its
  // texels gives red as well.
  context_->SetShaderResources(GpuShaderStage::Pixel, 0, 1, &raw);
  EXPECT_EQ(Texel(DrawQuad(ps.get()), kSize, 30, 30), kResourceRed);
}

TEST_F(GpuGlResource, PackedPairsConvertOnEveryUploadAndStayOffTheCpu) {
  // G0 R G1 B pairs, three pixels a row: the third has a pair of its own. Rows of 12 bytes.
  const std::uint8_t pairs[] = {
      10, 200, 20, 100, 30, 150, 40, 50, 0xEE, 0xEE, 0xEE, 0xEE,
      60, 0, 70, 255, 80, 255, 90, 0, 0xEE, 0xEE, 0xEE, 0xEE,
  };
  GpuTexture2DDesc desc;
  desc.width = 3;
  desc.height = 2;
  desc.format = GpuFormat::G8R8_G8B8_Unorm;
  desc.bindFlags = GpuBind::ShaderResource;
  // Three pixels need two pairs, 8 bytes, and the pitch of 12 skips the padding. In row 0 the
  // bytes 10, 200, 20, 100 give the pixels (200, 10, 100) and (200, 20, 100), which share red and
  // blue; the 40 belongs to a fourth pixel that the width cuts off.
  const GpuSubresourceData data{pairs, 12, 0};
  auto texture = device_->CreateTexture2D(desc, &data);
  ASSERT_NE(texture, nullptr);
  const std::uint8_t pair[] = {5, 6, 7, 8};
  // Starts on a pair boundary, x = 2, and ends at the odd width. It covers one pixel, yet the data
  // is a whole pair of 4 bytes: 5, 6, 7, 8 becomes (6, 5, 8).
  const GpuBox box{2, 1, 0, 3, 2, 1};
  context_->UpdateSubresource(texture.get(), 0, &box, pair, 4, 0);

  auto view = device_->CreateShaderResourceView(texture.get(), nullptr);
  ASSERT_NE(view, nullptr);
  auto ps = PixelShader(kTexturePs, {{"gTexture", 0, 0, 0, GpuViewDimension::Texture2D}});
  auto point = PointSampler();
  GpuSamplerState* sampler = point.get();
  GpuShaderResourceView* raw = view.get();
  context_->SetSamplers(GpuShaderStage::Pixel, 0, 1, &sampler);
  context_->SetShaderResources(GpuShaderStage::Pixel, 0, 1, &raw);
  const auto bytes = DrawQuad(ps.get());
  // Across 64 pixels the three texels are about 21 wide, so 10, 32 and 53 lie near their centres;
  // 16 and 48 are the middles of the two rows.
  EXPECT_EQ(Texel(bytes, kSize, 10, 16), Rgba(200, 10, 100));
  EXPECT_EQ(Texel(bytes, kSize, 32, 16), Rgba(200, 20, 100));
  EXPECT_EQ(Texel(bytes, kSize, 53, 16), Rgba(150, 30, 50));
  EXPECT_EQ(Texel(bytes, kSize, 10, 48), Rgba(0, 60, 255));
  EXPECT_EQ(Texel(bytes, kSize, 32, 48), Rgba(0, 70, 255));
  EXPECT_EQ(Texel(bytes, kSize, 53, 48), Rgba(6, 5, 8)) << "the updated pair";

  // GL holds them as RGBA: nothing may map their bytes or draw into them.
  struct Refused {
    const char* name;
    GpuUsage usage;
    std::uint32_t bind;
    std::uint32_t cpu;
  };
  // The cases change usage, binding and CPU access in the description that was accepted above, so
  // a refusal comes from those fields and not from the size.
  for (const Refused& r : {Refused{"staging", GpuUsage::Staging, 0, GpuCpuAccess::Read},
                           Refused{"dynamic", GpuUsage::Dynamic, GpuBind::ShaderResource, GpuCpuAccess::Write},
                           Refused{"target", GpuUsage::Default, GpuBind::RenderTarget, 0}}) {
    GpuTexture2DDesc refused = desc;
    refused.usage = r.usage;
    refused.bindFlags = r.bind;
    refused.cpuAccessFlags = r.cpu;
    EXPECT_EQ(device_->CreateTexture2D(refused, nullptr), nullptr) << r.name;
  }
  // The even sizes hold whole pairs, so an odd width is not what gets the volume refused.
  GpuTexture3DDesc volume;
  volume.width = 2;
  volume.height = 2;
  volume.depth = 2;
  volume.format = GpuFormat::YUY2;
  volume.bindFlags = GpuBind::ShaderResource;
  EXPECT_EQ(device_->CreateTexture3D(volume, nullptr), nullptr);
}

TEST_F(GpuGlResource, ArrayLayersAndVolumeSlicesAddressTheirOwnSubresources) {
  // Layer 1 of a two-layer array, cleared through a view of that layer alone.
  GpuTexture2DDesc desc;
  desc.width = 4;
  desc.height = 4;
  desc.arraySize = 2;
  desc.format = GpuFormat::R8G8B8A8_Unorm;
  desc.bindFlags = GpuBind::RenderTarget | GpuBind::ShaderResource;
  auto array = device_->CreateTexture2D(desc, nullptr);
  ASSERT_NE(array, nullptr);
  GpuViewDesc layer1;
  layer1.dimension = GpuViewDimension::Texture2DArray;
  layer1.firstArraySlice = 1;
  auto view = device_->CreateRenderTargetView(array.get(), &layer1);
  ASSERT_NE(view, nullptr);
  const float blue[4] = {0, 0, 1, 1};
  context_->ClearRenderTargetView(view.get(), blue);
  GpuTexture2DDesc stagingDesc = desc;
  stagingDesc.arraySize = 1;
  stagingDesc.usage = GpuUsage::Staging;
  stagingDesc.bindFlags = 0;
  stagingDesc.cpuAccessFlags = GpuCpuAccess::Read;
  auto staging = device_->CreateTexture2D(stagingDesc, nullptr);
  GpuMappedSubresource mapped;
  for (std::uint32_t layer : {0u, 1u}) {
    // With one mip per layer, the layer number is also the source subresource. The single staging
    // texture serves both rounds and is unmapped at the end of each, so the next copy finds it
    // free.
    context_->CopySubresourceRegion(staging.get(), 0, 0, 0, 0, array.get(), layer, nullptr);
    ASSERT_EQ(context_->Map(staging.get(), 0, GpuMap::Read, 0, mapped), GpuResult::Ok);
    std::vector<std::uint8_t> bytes(static_cast<const std::uint8_t*>(mapped.data),
                                    static_cast<const std::uint8_t*>(mapped.data) + 64);
    // Layer 0 was not written and must still read as zero, alpha included; blue there would mean
    // that the clear spread beyond its view.
    EXPECT_EQ(Texel(bytes, 4, 3, 3), layer == 1 ? kBlue : 0u) << "layer " << layer;
    context_->Unmap(staging.get(), 0);
  }

  // A 2 x 2 x 2 volume from rows and slices with padding, read back tight.
  const std::uint8_t source[] = {1, 1, 1, 1, 2, 2, 2, 2, 0, 0, 0, 0, 3, 3, 3, 3, 4, 4, 4, 4, 0, 0, 0, 0, 9, 9,
                                 5, 5, 5, 5, 6, 6, 6, 6, 0, 0, 0, 0, 7, 7, 7, 7, 8, 8, 8, 8, 0, 0, 0, 0, 9, 9};
  GpuTexture3DDesc volumeDesc;
  volumeDesc.width = 2;
  volumeDesc.height = 2;
  volumeDesc.depth = 2;
  volumeDesc.format = GpuFormat::R8G8B8A8_Unorm;
  volumeDesc.bindFlags = GpuBind::ShaderResource;
  // A row takes 8 bytes plus 4 of padding and a slice takes 2 x 12 + 2 = 26, so slice 1 starts at
  // byte 26 with the value 5.
  const GpuSubresourceData data{source, 12, 26};
  auto volume = device_->CreateTexture3D(volumeDesc, &data);
  ASSERT_NE(volume, nullptr);
  EXPECT_NE(device_->CreateShaderResourceView(volume.get(), nullptr), nullptr);
  volumeDesc.usage = GpuUsage::Staging;
  volumeDesc.bindFlags = 0;
  volumeDesc.cpuAccessFlags = GpuCpuAccess::Read;
  auto volumeStaging = device_->CreateTexture3D(volumeDesc, nullptr);
  ASSERT_NE(volumeStaging, nullptr);
  context_->CopyResource(volumeStaging.get(), volume.get());
  ASSERT_EQ(context_->Map(volumeStaging.get(), 0, GpuMap::Read, 0, mapped), GpuResult::Ok);
  EXPECT_EQ(mapped.rowPitch, 8u);
  EXPECT_EQ(mapped.depthPitch, 16u);
  const auto* bytes = static_cast<const std::uint8_t*>(mapped.data);
  // The first byte of texel n is n + 1 if x runs fastest, then y, then z, with no padding left in.
  for (std::uint32_t texel = 0; texel < 8; ++texel) EXPECT_EQ(bytes[texel * 4], texel + 1) << texel;
  context_->Unmap(volumeStaging.get(), 0);
}

TEST_F(GpuGlResource, PresentShowsRowZeroAtTheTopOfTheWindow) {
  // This pointer stands for the current buffer. After ResizeBuffers the test asks for the buffer
  // again instead of using it.
  GpuTexture2D* backBuffer = swapChain_->GetBuffer(0);
  ASSERT_NE(backBuffer, nullptr);
  EXPECT_EQ(backBuffer->GetDesc().width, kSize);
  auto view = device_->CreateRenderTargetView(backBuffer, nullptr);
  ASSERT_NE(view, nullptr);
  const float green[4] = {0, 1, 0, 1};
  context_->ClearRenderTargetView(view.get(), green);
  // Row 0 to 15 red, through a framebuffer texture write: copy a red texture into the top.
  std::vector<std::uint8_t> red(kSize * 16 * 4);
  for (std::size_t i = 0; i < red.size(); i += 4) red[i] = red[i + 3] = 255;
  GpuTexture2DDesc desc;
  desc.width = kSize;
  desc.height = 16;
  desc.format = GpuFormat::R8G8B8A8_Unorm;
  desc.bindFlags = GpuBind::ShaderResource;
  // A pitch of 0 stands for tight rows, here kSize x 4 bytes.
  const GpuSubresourceData data{red.data(), 0, 0};
  auto strip = device_->CreateTexture2D(desc, &data);
  context_->CopySubresourceRegion(backBuffer, 0, 0, 0, 0, strip.get(), 0, nullptr);
  ASSERT_EQ(swapChain_->Present(0, 0), GpuResult::Ok);
  std::vector<std::uint8_t> pixels;
  std::uint32_t width = 0, height = 0;
  // Reads back what the window shows after Present, along with its size. If the picture were
  // flipped, the 16 red rows would be at the bottom and y = 3 would be green.
  ASSERT_TRUE(ReadGlWindowPixels(*swapChain_, pixels, width, height));
  ASSERT_EQ(width, kSize);
  ASSERT_EQ(height, kSize);
  EXPECT_EQ(Texel(pixels, width, 10, 3), kResourceRed);
  EXPECT_EQ(Texel(pixels, width, 10, 40), kGreen);
  EXPECT_EQ(device_->GetDeviceRemovedReason(), GpuResult::Ok);

  // The back buffer cannot be replaced while a view of it exists.
  EXPECT_EQ(swapChain_->ResizeBuffers(0, 32, 16, GpuFormat::Unknown, 0), GpuResult::Failed);
  // Dropping the view is what lets the next ResizeBuffers succeed, which also changes the format.
  view.reset();
  ASSERT_EQ(swapChain_->ResizeBuffers(0, 32, 16, GpuFormat::B8G8R8A8_Unorm, 0), GpuResult::Ok);
  EXPECT_EQ(swapChain_->GetBuffer(0)->GetDesc().width, 32u);
  EXPECT_EQ(swapChain_->GetBuffer(0)->GetDesc().format, GpuFormat::B8G8R8A8_Unorm);
  EXPECT_EQ(swapChain_->GetDesc().height, 16u);
  EXPECT_EQ(swapChain_->Present(1, 0), GpuResult::Ok);
}

TEST_F(GpuGlResource, FactoryListsTheRendererAndTheDisplays) {
  auto factory = CreateGlGpuFactory();
  ASSERT_NE(factory, nullptr);
  auto adapter = factory->EnumAdapters(0);
  ASSERT_NE(adapter, nullptr);
  EXPECT_FALSE(adapter->GetDesc().description.empty());
  EXPECT_EQ(factory->EnumAdapters(1), nullptr);
  auto output = adapter->EnumOutputs(0);
  ASSERT_NE(output, nullptr);
  std::vector<DisplayMode> modes;
  EXPECT_EQ(output->GetDisplayModeList(GpuFormat::R8G8B8A8_Unorm, 0, modes), GpuResult::Ok);
  // An empty list passes: the test checks the modes it gets and does not require one.
  for (const DisplayMode& mode : modes) {
    EXPECT_GT(mode.width, 0u);
    EXPECT_EQ(mode.refreshDenominator, 1u);
  }
  EXPECT_GT(output->GetDesktopCoordinates().Width(), 0);
  EXPECT_EQ(adapter->EnumOutputs(64), nullptr);
}

// Runs without the fixture, because no GL device is meant to come into being. The failed call must
// leave both out pointers null and give a reason in error.
TEST(GpuGlDevice, NeedsAnSdlWindowOpenedForOpenGL) {
  auto headless = OpenWindow(WindowDesc{}, WindowBackend::Headless);
  ASSERT_NE(headless, nullptr);
  std::unique_ptr<GpuDevice> device;
  std::unique_ptr<GpuSwapChain> chain;
  std::string error;
  EXPECT_EQ(CreateGlGpuDeviceAndSwapChain(headless.get(), GpuSwapChainDesc{}, device, chain, &error),
            GpuResult::Failed);
  EXPECT_EQ(device, nullptr);
  EXPECT_EQ(chain, nullptr);
  EXPECT_FALSE(error.empty());
}
