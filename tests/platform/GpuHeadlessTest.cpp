/*
 * Checks the headless GPU device, whose resources are plain CPU bytes, through the same interfaces
 * that the GL device offers. The tests make objects from descriptions, drive them through the
 * immediate context, and then look behind the interface with the headless helpers: stored bytes,
 * layouts, bound state, counters and logs. The device tests share a fixture that builds a new
 * window, device and swap chain for each test. Counters and logs accumulate within a test, so a
 * check relies on a known start, on ClearRecords, or on the difference from a count taken before.
 * The factory's settings are global instead and are reset after the test that changes them.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/GpuDevice.h"
#include "platform/GpuShaderBlob.h"
#include "platform/HeadlessGpu.h"
#include "platform/HeadlessWindow.h"

using namespace platform;

namespace {

// Serialises a minimal blob, in the form the Create...Shader calls and CreateInputLayout take. The
// GLSL is a stub; what the tests rely on are the stage, which must suit the call, and the inputs,
// against which input layouts are checked.
std::vector<std::uint8_t> ShaderBytes(GpuShaderStage stage, std::vector<GpuShaderInput> inputs = {}) {
  GpuShaderBlob blob;
  blob.stage = stage;
  blob.entryPoint = "main";
  blob.glsl = "#version 450\nvoid main() {}\n";
  blob.inputs = std::move(inputs);
  return WriteGpuShaderBlob(blob);
}

// Leaves fields that are not parameters at their defaults. The CPU access of 0 suits default and
// immutable usage, while dynamic and staging buffers must pass theirs.
GpuBufferDesc BufferDesc(std::uint32_t size, GpuUsage usage, std::uint32_t bind, std::uint32_t cpu = 0) {
  GpuBufferDesc desc;
  desc.byteWidth = size;
  desc.usage = usage;
  desc.bindFlags = bind;
  desc.cpuAccessFlags = cpu;
  return desc;
}

// Mip count, array size, sample count and misc flags stay at their defaults, giving a plain
// single-level texture; tests that need more change the result afterwards.
GpuTexture2DDesc TextureDesc(std::uint32_t width, std::uint32_t height, GpuFormat format, std::uint32_t bind,
                             GpuUsage usage = GpuUsage::Default, std::uint32_t cpu = 0) {
  GpuTexture2DDesc desc;
  desc.width = width;
  desc.height = height;
  desc.format = format;
  desc.bindFlags = bind;
  desc.usage = usage;
  desc.cpuAccessFlags = cpu;
  return desc;
}

// Holds one device for one test. The members are destroyed in reverse order, so the swap chain
// goes first, then the device, and last the window they were created with. The window is 800 x 600
// and the chain 64 x 32, so a test can tell a requested size from the client size.
class GpuHeadlessTest : public ::testing::Test {
protected:
  // The fatal assertions matter here: after one fails, the test body does not run, so tests may
  // use the pointers without checking them.
  void SetUp() override {
    GpuSwapChainDesc desc;
    desc.width = 64;
    desc.height = 32;
    ASSERT_EQ(CreateGpuDeviceAndSwapChain(GpuBackend::Headless, &window_, desc, device_, swapChain_, nullptr),
              GpuResult::Ok);
    headless_ = AsHeadless(device_.get());
    ASSERT_NE(headless_, nullptr);
    context_ = device_->GetImmediateContext();
  }

  HeadlessWindow window_{WindowDesc{"t", 0, 0, 800, 600}};
  std::unique_ptr<GpuDevice> device_;
  std::unique_ptr<GpuSwapChain> swapChain_;
  // Points at the object device_ owns, as the headless type with its counters, logs and switches.
  // Like context_, it must not be used after device_ is reset.
  HeadlessGpuDevice* headless_ = nullptr;
  GpuDeviceContext* context_ = nullptr;
};

}  // namespace

TEST(GpuFormat, ByteSizesAndCompression) {
  struct Case {
    GpuFormat format;
    // Bytes per pixel. It is 0 where a pixel has no size of its own: for the unknown format and
    // for block-compressed ones, which are measured by GpuFormatBlockBytes instead.
    std::uint32_t bytes;
    bool compressed;
  };
  // The packed-pair formats count 2 bytes, because 4 bytes cover two pixels, and they are not
  // compressed in this sense. Typeless formats have the size of their typed relatives.
  const Case cases[] = {
      {GpuFormat::Unknown, 0, false},           {GpuFormat::R32G32B32A32_Typeless, 16, false},
      {GpuFormat::R32G32B32A32_Float, 16, false}, {GpuFormat::R32G32B32A32_Uint, 16, false},
      {GpuFormat::R32G32B32_Float, 12, false},  {GpuFormat::R16G16B16A16_Float, 8, false},
      {GpuFormat::R32G32_Float, 8, false},      {GpuFormat::R8G8B8A8_Typeless, 4, false},
      {GpuFormat::R8G8B8A8_Unorm, 4, false},    {GpuFormat::R8G8B8A8_Unorm_Srgb, 4, false},
      {GpuFormat::R8G8B8A8_Uint, 4, false},     {GpuFormat::R32_Typeless, 4, false},
      {GpuFormat::D32_Float, 4, false},         {GpuFormat::R32_Float, 4, false},
      {GpuFormat::R32_Uint, 4, false},          {GpuFormat::R24G8_Typeless, 4, false},
      {GpuFormat::D24_Unorm_S8_Uint, 4, false}, {GpuFormat::R24_Unorm_X8_Typeless, 4, false},
      {GpuFormat::R16_Uint, 2, false},          {GpuFormat::R8_Unorm, 1, false},
      {GpuFormat::A8_Unorm, 1, false},          {GpuFormat::BC1_Unorm, 0, true},
      {GpuFormat::BC2_Unorm, 0, true},          {GpuFormat::BC3_Unorm, 0, true},
      {GpuFormat::B5G6R5_Unorm, 2, false},      {GpuFormat::B5G5R5A1_Unorm, 2, false},
      {GpuFormat::B8G8R8A8_Unorm, 4, false},    {GpuFormat::B8G8R8X8_Unorm, 4, false},
      {GpuFormat::B8G8R8A8_Unorm_Srgb, 4, false},
      {GpuFormat::R16G16B16A16_Unorm, 8, false}, {GpuFormat::R16G16B16A16_Snorm, 8, false},
      {GpuFormat::R10G10B10A2_Unorm, 4, false}, {GpuFormat::R16G16_Float, 4, false},
      {GpuFormat::R16G16_Unorm, 4, false},      {GpuFormat::R8G8_Unorm, 2, false},
      {GpuFormat::R16_Float, 2, false},         {GpuFormat::R16_Unorm, 2, false},
      {GpuFormat::R8G8_B8G8_Unorm, 2, false},   {GpuFormat::G8R8_G8B8_Unorm, 2, false},
      {GpuFormat::YUY2, 2, false},              {GpuFormat::BC4_Unorm, 0, true},
      {GpuFormat::BC4_Snorm, 0, true},          {GpuFormat::BC5_Unorm, 0, true},
      {GpuFormat::BC5_Snorm, 0, true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(GpuFormatByteSize(c.format), c.bytes) << static_cast<int>(c.format);
    EXPECT_EQ(GpuFormatIsCompressed(c.format), c.compressed) << static_cast<int>(c.format);
  }
  // One-channel blocks are half the size of the others.
  for (GpuFormat format : {GpuFormat::BC1_Unorm, GpuFormat::BC4_Unorm, GpuFormat::BC4_Snorm}) {
    EXPECT_EQ(GpuFormatBlockBytes(format), 8u) << static_cast<int>(format);
  }
  for (GpuFormat format : {GpuFormat::BC2_Unorm, GpuFormat::BC3_Unorm, GpuFormat::BC5_Unorm, GpuFormat::BC5_Snorm}) {
    EXPECT_EQ(GpuFormatBlockBytes(format), 16u) << static_cast<int>(format);
  }
  // The reverse of the table's zeros: a format without blocks has a block size of 0.
  EXPECT_EQ(GpuFormatBlockBytes(GpuFormat::R8G8B8A8_Unorm), 0u);
}

// Goes from a refused creation to a good one and back to refused ones with the same out pointers,
// so it also shows that a failure clears them.
TEST(GpuHeadlessCreate, DeviceNeedsAHeadlessWindowOrNoneAndAValidChain) {
  std::unique_ptr<GpuDevice> device;
  std::unique_ptr<GpuSwapChain> chain;
  std::string error;
  GpuSwapChainDesc desc;
  // No window and no size: nothing to size the chain from.
  EXPECT_EQ(CreateGpuDeviceAndSwapChain(GpuBackend::Headless, nullptr, desc, device, chain, &error), GpuResult::Failed);
  EXPECT_FALSE(error.empty());
  EXPECT_EQ(device, nullptr);
  EXPECT_EQ(chain, nullptr);

  // The same default description now works, since the window supplies the size that was missing
  // above.
  HeadlessWindow window(WindowDesc{"t", 0, 0, 640, 360});
  ASSERT_EQ(CreateGpuDeviceAndSwapChain(GpuBackend::Headless, &window, desc, device, chain, &error), GpuResult::Ok);
  EXPECT_EQ(chain->GetDesc().width, 640u);  // zero sizes take the client area
  EXPECT_EQ(chain->GetDesc().height, 360u);
  const GpuTexture2DDesc& back = chain->GetBuffer(0)->GetDesc();
  EXPECT_EQ(back.width, 640u);
  EXPECT_EQ(back.format, GpuFormat::R8G8B8A8_Unorm);
  EXPECT_TRUE(back.bindFlags & GpuBind::RenderTarget);
  EXPECT_EQ(chain->GetBuffer(1), nullptr);
  // The chain's own back buffer is not counted among the created textures, so a test's counts
  // start at zero.
  EXPECT_EQ(AsHeadless(device.get())->GetStats().Created(HeadlessObjectKind::Texture2D), 0u);

  // The default description was accepted with this window above, so each lambda breaks one field
  // of a valid chain: a depth format, no buffers, or several samples.
  for (auto change : std::vector<std::function<void(GpuSwapChainDesc&)>>{
           [](GpuSwapChainDesc& d) { d.format = GpuFormat::D32_Float; },
           [](GpuSwapChainDesc& d) { d.bufferCount = 0; },
           [](GpuSwapChainDesc& d) { d.sampleCount = 4; },
       }) {
    GpuSwapChainDesc bad;
    change(bad);
    EXPECT_EQ(CreateGpuDeviceAndSwapChain(GpuBackend::Headless, &window, bad, device, chain, nullptr),
              GpuResult::Failed);
    // On the first round device still held the working device from above. It must be null now, not
    // left over. The call also takes a null error pointer.
    EXPECT_EQ(device, nullptr);
  }
  EXPECT_NE(CreateGpuFactory(GpuBackend::Headless), nullptr);
}

// Walks a table of descriptions and compares, besides the result, the failure counter, the last
// error and finally the recorded descriptions.
TEST_F(GpuHeadlessTest, BufferValidation) {
  const std::uint8_t bytes[64] = {};
  const GpuSubresourceData initial{bytes, 0, 0};
  struct Case {
    const char* name;
    GpuBufferDesc desc;
    bool withData;
    bool ok;
  };
  const std::uint32_t W = GpuCpuAccess::Write;
  // Constant buffers must be a multiple of 16 bytes and at most 65536. 65552 is 65536 + 16, so it
  // breaks the limit alone, while 40 is 2 x 16 + 8 and breaks the multiple alone. They may not
  // share the buffer with another binding.
  const Case cases[] = {
      {"default vertex", BufferDesc(64, GpuUsage::Default, GpuBind::VertexBuffer), false, true},
      {"zero size", BufferDesc(0, GpuUsage::Default, GpuBind::VertexBuffer), false, false},
      {"no bind flags", BufferDesc(64, GpuUsage::Default, 0), false, false},
      {"render-target buffer", BufferDesc(64, GpuUsage::Default, GpuBind::RenderTarget), false, false},
      {"immutable with data", BufferDesc(64, GpuUsage::Immutable, GpuBind::IndexBuffer), true, true},
      {"immutable without data", BufferDesc(64, GpuUsage::Immutable, GpuBind::IndexBuffer), false, false},
      {"dynamic with write", BufferDesc(64, GpuUsage::Dynamic, GpuBind::VertexBuffer, W), false, true},
      {"dynamic without CPU write", BufferDesc(64, GpuUsage::Dynamic, GpuBind::VertexBuffer), false, false},
      {"default with CPU write", BufferDesc(64, GpuUsage::Default, GpuBind::VertexBuffer, W), false, false},
      {"constant 64", BufferDesc(64, GpuUsage::Default, GpuBind::ConstantBuffer), false, true},
      {"constant 65536", BufferDesc(65536, GpuUsage::Dynamic, GpuBind::ConstantBuffer, W), false, true},
      {"constant 65552", BufferDesc(65552, GpuUsage::Default, GpuBind::ConstantBuffer), false, false},
      {"constant 40", BufferDesc(40, GpuUsage::Default, GpuBind::ConstantBuffer), false, false},
      {"constant plus vertex", BufferDesc(64, GpuUsage::Default, GpuBind::ConstantBuffer | GpuBind::VertexBuffer),
       false, false},
      {"staging read", BufferDesc(64, GpuUsage::Staging, 0, GpuCpuAccess::Read), false, true},
      {"staging with bind", BufferDesc(64, GpuUsage::Staging, GpuBind::VertexBuffer, GpuCpuAccess::Read), false,
       false},
      {"staging without CPU access", BufferDesc(64, GpuUsage::Staging, 0), false, false},
  };
  for (const Case& c : cases) {
    const std::uint32_t failedBefore = headless_->GetStats().failedCreates;
    const auto buffer = device_->CreateBuffer(c.desc, c.withData ? &initial : nullptr);
    EXPECT_EQ(buffer != nullptr, c.ok) << c.name;
    // Takes the difference per case, so one case's count does not depend on those before it: a
    // refusal adds exactly one, a success nothing.
    EXPECT_EQ(headless_->GetStats().failedCreates - failedBefore, c.ok ? 0u : 1u) << c.name;
    if (!c.ok) {
      EXPECT_FALSE(headless_->GetLastError().empty()) << c.name;
    }
  }
  const HeadlessGpuStats& stats = headless_->GetStats();
  // Six cases in the table are accepted. The recorded descriptions follow creation order without
  // the refused ones, which puts the 65536-byte constant buffer, the fifth success, at index 4.
  EXPECT_EQ(stats.Created(HeadlessObjectKind::Buffer), 6u);
  ASSERT_EQ(stats.buffers.size(), 6u);
  EXPECT_EQ(stats.buffers[4].byteWidth, 65536u);
}

TEST_F(GpuHeadlessTest, TextureValidation) {
  const std::uint32_t SR = GpuBind::ShaderResource;
  const std::uint32_t RT = GpuBind::RenderTarget;
  const std::uint32_t DS = GpuBind::DepthStencil;
  struct Case {
    const char* name;
    GpuTexture2DDesc desc;
    bool ok;
  };
  // Takes the description by value, so a change made for one case does not reach plain or the
  // other cases.
  auto with = [](GpuTexture2DDesc desc, const std::function<void(GpuTexture2DDesc&)>& change) {
    change(desc);
    return desc;
  };
  const GpuTexture2DDesc plain = TextureDesc(64, 32, GpuFormat::R8G8B8A8_Unorm, SR);
  // A 64 x 32 texture has 7 levels, 64 down to 1, so 8 is one too many. A depth texture that is
  // also read must be typeless, because the depth format itself cannot be a shader resource.
  // Render targets must be neither compressed nor packed pairs.
  const Case cases[] = {
      {"plain", plain, true},
      {"zero width", with(plain, [](auto& d) { d.width = 0; }), false},
      {"zero array", with(plain, [](auto& d) { d.arraySize = 0; }), false},
      {"unknown format", with(plain, [](auto& d) { d.format = GpuFormat::Unknown; }), false},
      {"full chain", with(plain, [](auto& d) { d.mipLevels = 0; }), true},
      {"too many mips", with(plain, [](auto& d) { d.mipLevels = 8; }), false},
      {"depth target", TextureDesc(64, 32, GpuFormat::D24_Unorm_S8_Uint, DS), true},
      {"typeless depth read", TextureDesc(64, 32, GpuFormat::R24G8_Typeless, DS | SR), true},
      {"depth format read", TextureDesc(64, 32, GpuFormat::D24_Unorm_S8_Uint, DS | SR), false},
      {"colour depth target", TextureDesc(64, 32, GpuFormat::R8G8B8A8_Unorm, DS), false},
      {"depth and colour target", TextureDesc(64, 32, GpuFormat::R24G8_Typeless, DS | RT), false},
      {"compressed target", TextureDesc(64, 32, GpuFormat::BC1_Unorm, RT), false},
      {"packed-pair target", TextureDesc(64, 32, GpuFormat::R8G8_B8G8_Unorm, RT), false},
      {"dynamic one mip", TextureDesc(64, 32, GpuFormat::R8G8B8A8_Unorm, SR, GpuUsage::Dynamic, GpuCpuAccess::Write),
       true},
      {"dynamic target",
       TextureDesc(64, 32, GpuFormat::R8G8B8A8_Unorm, RT, GpuUsage::Dynamic, GpuCpuAccess::Write), false},
      {"immutable without data", TextureDesc(64, 32, GpuFormat::R8G8B8A8_Unorm, SR, GpuUsage::Immutable), false},
      {"staging", TextureDesc(64, 32, GpuFormat::R8G8B8A8_Unorm, 0, GpuUsage::Staging, GpuCpuAccess::Read), true},
      {"staging bound", TextureDesc(64, 32, GpuFormat::R8G8B8A8_Unorm, SR, GpuUsage::Staging, GpuCpuAccess::Read),
       false},
      {"cube", with(TextureDesc(16, 16, GpuFormat::R8G8B8A8_Unorm, SR),
                    [](auto& d) {
                      // Six layers make one cube; the next case has five and is refused for that.
                      d.arraySize = 6;
                      d.miscFlags = GpuResourceMisc::TextureCube;
                    }),
       true},
      {"cube of five", with(TextureDesc(16, 16, GpuFormat::R8G8B8A8_Unorm, SR),
                            [](auto& d) {
                              d.arraySize = 5;
                              d.miscFlags = GpuResourceMisc::TextureCube;
                            }),
       false},
      {"mip generation without target", with(plain, [](auto& d) { d.miscFlags = GpuResourceMisc::GenerateMips; }),
       false},
      {"multisampled target", with(TextureDesc(64, 32, GpuFormat::R8G8B8A8_Unorm, RT), [](auto& d) { d.sampleCount = 4; }),
       true},
      {"three samples", with(TextureDesc(64, 32, GpuFormat::R8G8B8A8_Unorm, RT), [](auto& d) { d.sampleCount = 3; }),
       false},
  };
  // No initial data is passed in this loop, which is what makes the immutable case fail.
  for (const Case& c : cases) {
    EXPECT_EQ(device_->CreateTexture2D(c.desc, nullptr) != nullptr, c.ok) << c.name;
  }
  // The full chain is counted in the description the texture keeps.
  auto full = device_->CreateTexture2D(with(plain, [](auto& d) { d.mipLevels = 0; }), nullptr);
  ASSERT_NE(full, nullptr);
  // Level 0 is 64 wide, and halving it six times gives 1, so the chain ends at level 6 with 7
  // levels in all. The layout below confirms that this last level exists.
  EXPECT_EQ(full->GetDesc().mipLevels, 7u);
  EXPECT_EQ(HeadlessGpuLayout(full.get(), 6).width, 1u);

  GpuTexture3DDesc volume;
  volume.width = 8;
  volume.height = 8;
  volume.depth = 4;
  volume.format = GpuFormat::R8G8B8A8_Unorm;
  volume.bindFlags = SR;
  EXPECT_NE(device_->CreateTexture3D(volume, nullptr), nullptr);
  // The volume was accepted with depth 4 just before, so the zero depth is the reason for the
  // refusal.
  volume.depth = 0;
  EXPECT_EQ(device_->CreateTexture3D(volume, nullptr), nullptr);
}

// Creates views of four textures that differ in format family, bindings and shape. What decides is
// the combination of resource, view kind and view description.
TEST_F(GpuHeadlessTest, ViewValidation) {
  auto colour = device_->CreateTexture2D(TextureDesc(16, 16, GpuFormat::R8G8B8A8_Unorm, GpuBind::ShaderResource), nullptr);
  auto depth = device_->CreateTexture2D(
      TextureDesc(16, 16, GpuFormat::R24G8_Typeless, GpuBind::DepthStencil | GpuBind::ShaderResource), nullptr);
  auto typelessTarget = device_->CreateTexture2D(
      TextureDesc(16, 16, GpuFormat::R8G8B8A8_Typeless, GpuBind::RenderTarget | GpuBind::ShaderResource), nullptr);
  // Four slices with two mips each give the range cases below something to run past.
  GpuTexture2DDesc arrayDesc = TextureDesc(16, 16, GpuFormat::R8G8B8A8_Unorm, GpuBind::ShaderResource);
  arrayDesc.arraySize = 4;
  arrayDesc.mipLevels = 2;
  auto array = device_->CreateTexture2D(arrayDesc, nullptr);
  ASSERT_TRUE(colour && depth && typelessTarget && array);

  // Fills a view description in field order. The default mip count 0xFFFFFFFF stands for the
  // remaining mips, and the default is one slice from slice 0.
  auto view = [](GpuFormat format, GpuViewDimension dimension, std::uint32_t mip = 0, std::uint32_t mips = 0xFFFFFFFF,
                 std::uint32_t first = 0, std::uint32_t size = 1) {
    return GpuViewDesc{format, dimension, mip, mips, first, size};
  };
  const GpuViewDesc d24 = view(GpuFormat::D24_Unorm_S8_Uint, GpuViewDimension::Texture2D);
  const GpuViewDesc x8 = view(GpuFormat::R24_Unorm_X8_Typeless, GpuViewDimension::Texture2D);
  const GpuViewDesc r32 = view(GpuFormat::R32_Float, GpuViewDimension::Texture2D);
  const GpuViewDesc srgb = view(GpuFormat::R8G8B8A8_Unorm_Srgb, GpuViewDimension::Texture2D);
  // Slices 1 to 3 of mip 1: 1 + 3 = 4 just reaches the array's size. In the next two, 2 + 3 = 5
  // slices exceed 4, and 1 + 2 = 3 mips exceed 2.
  const GpuViewDesc slices = view(GpuFormat::R8G8B8A8_Unorm, GpuViewDimension::Texture2DArray, 1, 1, 1, 3);
  const GpuViewDesc tooManySlices = view(GpuFormat::R8G8B8A8_Unorm, GpuViewDimension::Texture2DArray, 0, 1, 2, 3);
  const GpuViewDesc tooManyMips = view(GpuFormat::R8G8B8A8_Unorm, GpuViewDimension::Texture2DArray, 1, 2, 0, 4);
  // The texture it is used on was made without the cube flag, and that is why the view is refused.
  const GpuViewDesc cube = view(GpuFormat::R8G8B8A8_Unorm, GpuViewDimension::TextureCube);

  enum Kind { SRV, RTV, DSV };
  struct Case {
    const char* name;
    Kind kind;
    GpuResource* resource;
    // Null asks for a view of the whole resource in its own format, which fails where that format
    // is typeless.
    const GpuViewDesc* desc;
    bool ok;
  };
  // A view may change the format within one family, such as UNORM to sRGB or R24G8 to D24.
  // R32_Float has the same 4 bytes as R24G8 but belongs to another family, so it is refused. D24
  // works for depth but not for shader reads, which need the R24_X8 form.
  const Case cases[] = {
      {"SRV of colour", SRV, colour.get(), nullptr, true},
      {"SRV as sRGB", SRV, colour.get(), &srgb, true},
      {"RTV without render-target binding", RTV, colour.get(), nullptr, false},
      {"DSV of a colour texture", DSV, colour.get(), nullptr, false},
      {"DSV D24 of R24G8", DSV, depth.get(), &d24, true},
      {"SRV R24_X8 of R24G8", SRV, depth.get(), &x8, true},
      {"SRV of R24G8 in its typeless format", SRV, depth.get(), nullptr, false},
      {"DSV of R24G8 in its typeless format", DSV, depth.get(), nullptr, false},
      {"SRV of another family", SRV, depth.get(), &r32, false},
      {"SRV as depth format", SRV, depth.get(), &d24, false},
      {"RTV in typeless format", RTV, typelessTarget.get(), nullptr, false},
      {"RTV as sRGB", RTV, typelessTarget.get(), &srgb, true},
      {"array slices", SRV, array.get(), &slices, true},
      {"array slices past the end", SRV, array.get(), &tooManySlices, false},
      {"mips past the end", SRV, array.get(), &tooManyMips, false},
      {"cube view of a plain texture", SRV, colour.get(), &cube, false},
      {"no resource", SRV, nullptr, nullptr, false},
  };
  for (const Case& c : cases) {
    bool made = false;
    // The created view is a temporary that dies at the end of its statement, so the loop leaves no
    // view behind on the textures.
    switch (c.kind) {
      case SRV:
        made = device_->CreateShaderResourceView(c.resource, c.desc) != nullptr;
        break;
      case RTV:
        made = device_->CreateRenderTargetView(c.resource, c.desc) != nullptr;
        break;
      case DSV:
        made = device_->CreateDepthStencilView(c.resource, c.desc) != nullptr;
        break;
    }
    EXPECT_EQ(made, c.ok) << c.name;
  }
  // A null description views everything in the resource's own format.
  auto whole = device_->CreateShaderResourceView(array.get(), nullptr);
  ASSERT_NE(whole, nullptr);
  EXPECT_EQ(whole->GetDesc().format, GpuFormat::R8G8B8A8_Unorm);
  EXPECT_EQ(whole->GetDesc().dimension, GpuViewDimension::Texture2DArray);
  EXPECT_EQ(whole->GetDesc().mipLevels, 2u);
  EXPECT_EQ(whole->GetDesc().arraySize, 4u);
  // Counts living views. The slice view made in the loop above is gone already, so whole is the
  // one left, and resetting it brings the count to 0.
  EXPECT_EQ(HeadlessGpuViewCount(array.get()), 1);
  whole.reset();
  EXPECT_EQ(HeadlessGpuViewCount(array.get()), 0);
}

// Covers two checks on the blob: its stage must suit the create call, and its inputs must be met
// by the elements of an input layout.
TEST_F(GpuHeadlessTest, ShadersAndInputLayouts) {
  // An input has a semantic name and index, a location, a scalar type and a component count. The
  // index 1 of TEXCOORD and the unsigned type of BLENDINDICES are what the failing layouts below
  // get wrong.
  const auto vs = ShaderBytes(GpuShaderStage::Vertex, {{"POSITION", 0, 0, GpuScalarType::Float, 3},
                                                       {"TEXCOORD", 1, 1, GpuScalarType::Float, 2},
                                                       {"BLENDINDICES", 0, 2, GpuScalarType::Uint, 4}});
  const auto ps = ShaderBytes(GpuShaderStage::Pixel);
  auto shader = device_->CreateVertexShader(vs.data(), vs.size());
  ASSERT_NE(shader, nullptr);
  ASSERT_NE(HeadlessGpuShader(shader.get()), nullptr);
  EXPECT_EQ(HeadlessGpuShader(shader.get())->inputs.size(), 3u);
  EXPECT_EQ(device_->CreateVertexShader(ps.data(), ps.size()), nullptr) << "wrong stage";
  EXPECT_EQ(device_->CreatePixelShader(vs.data(), vs.size()), nullptr) << "wrong stage";
  EXPECT_EQ(device_->CreateGeometryShader(ps.data(), ps.size()), nullptr) << "wrong stage";
  EXPECT_NE(device_->CreatePixelShader(ps.data(), ps.size()), nullptr);
  // A blob that lacks its last byte must be refused, not read past its end.
  EXPECT_EQ(device_->CreatePixelShader(ps.data(), ps.size() - 1), nullptr) << "truncated";
  EXPECT_EQ(device_->CreatePixelShader(nullptr, 0), nullptr);

  using E = GpuInputElementDesc;
  // Lower case on purpose of the match: semantic names compare without regard to case, and the
  // layout stores them in capitals. The append offset places an element after the previous one in
  // the same slot.
  const E position{"position", 0, GpuFormat::R32G32B32_Float, 0, kGpuAppendAlignedElement};
  const E uv{"TexCoord", 1, GpuFormat::R32G32_Float, 0, kGpuAppendAlignedElement};
  // R8G8B8A8_Uint feeds the unsigned input. The UNORM variant below has the same bytes but reaches
  // the shader as floats, so it does not match.
  const E bones{"BLENDINDICES", 0, GpuFormat::R8G8B8A8_Uint, 1, 0};
  const E bonesAsFloat{"BLENDINDICES", 0, GpuFormat::R8G8B8A8_Unorm, 1, 0};
  const E uvAsUint{"TEXCOORD", 1, GpuFormat::R32_Uint, 0, kGpuAppendAlignedElement};
  const E uvWrongIndex{"TEXCOORD", 0, GpuFormat::R32G32_Float, 0, kGpuAppendAlignedElement};
  const E extra{"COLOR", 0, GpuFormat::B8G8R8A8_Unorm, 0, kGpuAppendAlignedElement};
  const E nameless{nullptr, 0, GpuFormat::R32_Float, 0, 0};
  const E badSlot{"COLOR", 0, GpuFormat::B8G8R8A8_Unorm, 16, 0};
  struct Case {
    const char* name;
    std::vector<E> elements;
    bool ok;
  };
  // The failing lists keep the other required elements intact, so one thing is wrong in each. An
  // element that the shader does not read is allowed, but a repeated semantic, a missing name or
  // slot 16 is not.
  const Case cases[] = {
      {"all, case-insensitive", {position, uv, bones}, true},
      {"extra elements are fine", {position, uv, bones, extra}, true},
      {"missing semantic", {position, bones}, false},
      {"wrong semantic index", {position, uvWrongIndex, bones}, false},
      {"float input from uint format", {position, uvAsUint, bones}, false},
      {"uint input from unorm format", {position, uv, bonesAsFloat}, false},
      {"semantic twice", {position, uv, bones, uv}, false},
      {"no semantic name", {position, uv, bones, nameless}, false},
      {"slot out of range", {position, uv, bones, badSlot}, false},
  };
  for (const Case& c : cases) {
    auto layout = device_->CreateInputLayout(c.elements.data(), static_cast<std::uint32_t>(c.elements.size()),
                                             vs.data(), vs.size());
    EXPECT_EQ(layout != nullptr, c.ok) << c.name;
  }
  // bones sits between two appended elements but in slot 1, so the offsets below show that
  // appending is tracked per slot.
  const E ok[] = {position, uv, bones, extra};
  auto layout = device_->CreateInputLayout(ok, 4, vs.data(), vs.size());
  ASSERT_NE(layout, nullptr);
  const std::vector<HeadlessInputElement>& elements = *HeadlessGpuInputElements(layout.get());
  EXPECT_EQ(elements[0].semantic, "POSITION");
  EXPECT_EQ(elements[1].byteOffset, 12u);  // appended after the float3
  EXPECT_EQ(elements[2].byteOffset, 0u);   // its own slot
  // 12 bytes of position plus 8 of uv; bones, in the other slot, adds nothing.
  EXPECT_EQ(elements[3].byteOffset, 20u);
  EXPECT_EQ(device_->CreateInputLayout(ok, 4, ps.data(), ps.size()), nullptr) << "pixel shader bytecode";
}

// For each kind of state, one accepted description is followed by copies or edits that spoil a
// single field, and the counters are compared at the end.
TEST_F(GpuHeadlessTest, StateObjectValidation) {
  GpuBlendDesc blend;
  blend.renderTarget[0].blendEnable = true;
  blend.renderTarget[0].srcBlend = GpuBlend::SrcAlpha;
  blend.renderTarget[0].destBlend = GpuBlend::InvSrcAlpha;
  EXPECT_NE(device_->CreateBlendState(blend), nullptr);
  GpuBlendDesc colourAlpha = blend;
  // The alpha equation cannot take a colour factor, although the same factor would be valid in the
  // colour equation.
  colourAlpha.renderTarget[0].srcBlendAlpha = GpuBlend::SrcColor;
  EXPECT_EQ(device_->CreateBlendState(colourAlpha), nullptr) << "alpha factor reading colour";
  GpuBlendDesc badOp = blend;
  badOp.renderTarget[0].blendOp = 6;
  EXPECT_EQ(device_->CreateBlendState(badOp), nullptr);

  GpuDepthStencilDesc depth;
  EXPECT_NE(device_->CreateDepthStencilState(depth), nullptr);
  // The default description has just been accepted, so the refusal comes from this operation
  // value.
  depth.frontFace.stencilPassOp = 9;
  EXPECT_EQ(device_->CreateDepthStencilState(depth), nullptr);

  GpuRasterizerDesc raster;
  raster.cullMode = GpuCull::None;
  EXPECT_NE(device_->CreateRasterizerState(raster), nullptr);
  raster.fillMode = 1;
  EXPECT_EQ(device_->CreateRasterizerState(raster), nullptr);

  GpuSamplerDesc sampler;
  sampler.filter = GpuFilter::Anisotropic;
  sampler.maxAnisotropy = 16;
  EXPECT_NE(device_->CreateSamplerState(sampler), nullptr);
  sampler.addressU = 6;
  EXPECT_EQ(device_->CreateSamplerState(sampler), nullptr);

  const HeadlessGpuStats& stats = headless_->GetStats();
  EXPECT_EQ(stats.Created(HeadlessObjectKind::BlendState), 1u);
  EXPECT_EQ(stats.Created(HeadlessObjectKind::DepthStencilState), 1u);
  EXPECT_EQ(stats.Created(HeadlessObjectKind::RasterizerState), 1u);
  EXPECT_EQ(stats.Created(HeadlessObjectKind::SamplerState), 1u);
  // Two blend states and one each of the depth, rasterizer and sampler states were refused.
  EXPECT_EQ(stats.failedCreates, 5u);
  ASSERT_EQ(stats.rasterizerStates.size(), 1u);
  // The record holds the description as it was accepted; the later edit to raster does not show up
  // in it.
  EXPECT_EQ(stats.rasterizerStates[0].cullMode, GpuCull::None);
}

// Sends bytes by the three ways of writing, at creation, by update and through a mapping, and then
// compares the upload log with the calls made.
TEST_F(GpuHeadlessTest, UploadsLandInCpuMemoryAndAreRecorded) {
  const std::uint8_t initialBytes[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
  const GpuSubresourceData initial{initialBytes, 0, 0};
  auto immutable = device_->CreateBuffer(BufferDesc(16, GpuUsage::Immutable, GpuBind::VertexBuffer), &initial);
  ASSERT_NE(immutable, nullptr);
  EXPECT_EQ(std::memcmp(HeadlessGpuBytes(immutable.get()).data(), initialBytes, 16), 0);

  auto constants = device_->CreateBuffer(BufferDesc(32, GpuUsage::Default, GpuBind::ConstantBuffer), nullptr);
  float values[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  // No box and zero pitches: the 32 bytes of the buffer are replaced as a whole.
  context_->UpdateSubresource(constants.get(), 0, nullptr, values, 0, 0);
  EXPECT_EQ(std::memcmp(HeadlessGpuBytes(constants.get()).data(), values, 32), 0);

  auto dynamic = device_->CreateBuffer(
      BufferDesc(64, GpuUsage::Dynamic, GpuBind::VertexBuffer, GpuCpuAccess::Write), nullptr);
  GpuMappedSubresource mapped;
  ASSERT_EQ(context_->Map(dynamic.get(), 0, GpuMap::WriteDiscard, 0, mapped), GpuResult::Ok);
  std::memset(mapped.data, 0xAB, 64);
  context_->Unmap(dynamic.get(), 0);
  // Unlike a discard, this mapping must keep the earlier contents. Byte 0 still holds 0xAB
  // afterwards, while byte 63 was overwritten.
  ASSERT_EQ(context_->Map(dynamic.get(), 0, GpuMap::WriteNoOverwrite, 0, mapped), GpuResult::Ok);
  static_cast<std::uint8_t*>(mapped.data)[63] = 7;
  context_->Unmap(dynamic.get(), 0);
  EXPECT_EQ(HeadlessGpuBytes(dynamic.get())[0], 0xAB);
  EXPECT_EQ(HeadlessGpuBytes(dynamic.get())[63], 7);

  // A box update of texels (1..2, 1) of a 4x2 RGBA texture.
  auto texture = device_->CreateTexture2D(TextureDesc(4, 2, GpuFormat::R8G8B8A8_Unorm, GpuBind::ShaderResource),
                                          nullptr);
  const std::uint32_t texels[2] = {0x11111111, 0x22222222};
  // The far edges are exclusive, so right 3 and bottom 2 end the box after texel 2 of row 1.
  const GpuBox box{1, 1, 0, 3, 2, 1};
  context_->UpdateSubresource(texture.get(), 0, &box, texels, 8, 0);
  const std::span<std::uint8_t> pixels = HeadlessGpuBytes(texture.get());
  ASSERT_EQ(pixels.size(), 32u);
  std::uint32_t row1[4];
  // Rows are 4 x 4 = 16 bytes, so row 1 starts at byte 16. The zeros on either side of the two
  // texels show that the box did not spill.
  std::memcpy(row1, pixels.data() + 16, 16);
  EXPECT_EQ(row1[0], 0u);
  EXPECT_EQ(row1[1], 0x11111111u);
  EXPECT_EQ(row1[2], 0x22222222u);
  EXPECT_EQ(row1[3], 0u);

  const std::vector<HeadlessUploadRecord>& uploads = headless_->GetUploads();
  // Two updates and two pairs of Map and Unmap make six. The initial data of the immutable buffer
  // is not among them, so entry 0 is the constant buffer's update.
  ASSERT_EQ(uploads.size(), 6u);
  EXPECT_EQ(uploads[0].kind, HeadlessUploadKind::UpdateSubresource);
  EXPECT_EQ(uploads[0].resource, constants.get());
  EXPECT_EQ(uploads[0].byteCount, 32u);
  EXPECT_EQ(uploads[1].kind, HeadlessUploadKind::Map);
  EXPECT_EQ(uploads[1].mapType, GpuMap::WriteDiscard);
  EXPECT_EQ(uploads[2].kind, HeadlessUploadKind::Unmap);
  EXPECT_EQ(uploads[3].mapType, GpuMap::WriteNoOverwrite);
  // The byte count is that of the box, 2 texels x 4, and not that of the whole texture.
  EXPECT_EQ(uploads[5].byteCount, 8u);
  EXPECT_EQ(headless_->CountUploads(dynamic.get(), HeadlessUploadKind::Map), 2u);
  EXPECT_EQ(headless_->GetStats().maps, 2u);
  EXPECT_EQ(headless_->GetStats().updates, 2u);

  // Empties the logs and sets the counters back as well. The reference uploads is not used after
  // this; the list is asked for again.
  headless_->ClearRecords();
  EXPECT_TRUE(headless_->GetUploads().empty());
  EXPECT_EQ(headless_->GetStats().maps, 0u);
}

// Tries map types against usages and CPU access, then the rules on pairing Map with Unmap and on
// valid subresources.
TEST_F(GpuHeadlessTest, MapFollowsUsageAndAccess) {
  const std::uint32_t R = GpuCpuAccess::Read;
  const std::uint32_t W = GpuCpuAccess::Write;
  auto dynamicBuffer = device_->CreateBuffer(BufferDesc(64, GpuUsage::Dynamic, GpuBind::VertexBuffer, W), nullptr);
  auto defaultBuffer = device_->CreateBuffer(BufferDesc(64, GpuUsage::Default, GpuBind::VertexBuffer), nullptr);
  auto stagingRead = device_->CreateBuffer(BufferDesc(64, GpuUsage::Staging, 0, R), nullptr);
  auto stagingBoth = device_->CreateBuffer(BufferDesc(64, GpuUsage::Staging, 0, R | W), nullptr);
  auto dynamicTexture = device_->CreateTexture2D(
      TextureDesc(8, 8, GpuFormat::R8G8B8A8_Unorm, GpuBind::ShaderResource, GpuUsage::Dynamic, W), nullptr);
  struct Case {
    const char* name;
    GpuResource* resource;
    GpuMap type;
    bool ok;
  };
  // Dynamic resources take the discarding or no-overwrite types, the latter for buffers but not
  // for textures. Staging ones take plain reads and writes, as far as their CPU access allows.
  // Default ones take no mapping here.
  const Case cases[] = {
      {"discard dynamic buffer", dynamicBuffer.get(), GpuMap::WriteDiscard, true},
      {"no-overwrite dynamic buffer", dynamicBuffer.get(), GpuMap::WriteNoOverwrite, true},
      {"write dynamic buffer", dynamicBuffer.get(), GpuMap::Write, false},
      {"read dynamic buffer", dynamicBuffer.get(), GpuMap::Read, false},
      {"discard default buffer", defaultBuffer.get(), GpuMap::WriteDiscard, false},
      {"read staging", stagingRead.get(), GpuMap::Read, true},
      {"write staging without write", stagingRead.get(), GpuMap::Write, false},
      {"read-write staging", stagingBoth.get(), GpuMap::ReadWrite, true},
      {"discard staging", stagingBoth.get(), GpuMap::WriteDiscard, false},
      {"discard dynamic texture", dynamicTexture.get(), GpuMap::WriteDiscard, true},
      {"no-overwrite dynamic texture", dynamicTexture.get(), GpuMap::WriteNoOverwrite, false},
  };
  for (const Case& c : cases) {
    // Made new in each round, so a pointer from an earlier case cannot pass for the result of this
    // one.
    GpuMappedSubresource mapped;
    const GpuResult result = context_->Map(c.resource, 0, c.type, 0, mapped);
    EXPECT_EQ(result == GpuResult::Ok, c.ok) << c.name;
    EXPECT_EQ(mapped.data != nullptr, c.ok) << c.name;
    // Several cases share a resource, and one that is still mapped would refuse the next Map.
    if (result == GpuResult::Ok) context_->Unmap(c.resource, 0);
  }
  GpuMappedSubresource mapped;
  ASSERT_EQ(context_->Map(dynamicTexture.get(), 0, GpuMap::WriteDiscard, 0, mapped), GpuResult::Ok);
  EXPECT_EQ(mapped.rowPitch, 32u);
  // The failed second Map leaves the first one in force, so the Unmap below is still the valid end
  // of it.
  EXPECT_EQ(context_->Map(dynamicTexture.get(), 0, GpuMap::WriteDiscard, 0, mapped), GpuResult::Failed)
      << "mapped twice";
  context_->Unmap(dynamicTexture.get(), 0);

  // The count is taken here because the test compares the effect of the one stray Unmap that
  // follows.
  const std::uint32_t invalidBefore = headless_->GetStats().invalidCalls;
  context_->Unmap(dynamicTexture.get(), 0);
  EXPECT_EQ(headless_->GetStats().invalidCalls, invalidBefore + 1) << "unmap without map";
  EXPECT_EQ(context_->Map(dynamicTexture.get(), 1, GpuMap::WriteDiscard, 0, mapped), GpuResult::Failed)
      << "subresource out of range";

  // Updates need default usage: the dynamic buffer's bytes stay.
  const std::uint8_t ones[64] = {1};
  // The refused update leaves no trace: byte 0 keeps its zero instead of the 1 from ones, and the
  // counter of updates stays at 0.
  context_->UpdateSubresource(dynamicBuffer.get(), 0, nullptr, ones, 0, 0);
  EXPECT_EQ(HeadlessGpuBytes(dynamicBuffer.get())[0], 0);
  EXPECT_EQ(headless_->GetStats().updates, 0u);
}

// Covers whole copies, which need matching resources, and region copies, which need a box that
// fits the destination.
TEST_F(GpuHeadlessTest, CopiesMoveBytesAndCheckShapes) {
  // A texel's value is its index plus one, so a copied value tells which texel it came from: row
  // y, column x holds 4y + x + 1.
  const std::uint32_t texels[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
  const GpuSubresourceData initial{texels, 16, 0};
  auto source = device_->CreateTexture2D(TextureDesc(4, 4, GpuFormat::R8G8B8A8_Unorm, GpuBind::ShaderResource),
                                         &initial);
  auto staging = device_->CreateTexture2D(
      TextureDesc(4, 4, GpuFormat::R8G8B8A8_Unorm, 0, GpuUsage::Staging, GpuCpuAccess::Read), nullptr);
  auto smaller = device_->CreateTexture2D(
      TextureDesc(2, 2, GpuFormat::R8G8B8A8_Unorm, 0, GpuUsage::Staging, GpuCpuAccess::Read), nullptr);
  auto otherFormat = device_->CreateTexture2D(
      TextureDesc(4, 4, GpuFormat::R16G16B16A16_Float, 0, GpuUsage::Staging, GpuCpuAccess::Read), nullptr);
  auto buffer = device_->CreateBuffer(BufferDesc(64, GpuUsage::Default, GpuBind::VertexBuffer), nullptr);
  ASSERT_TRUE(source && staging && smaller && otherFormat && buffer);

  // Read back through a staging copy.
  context_->CopyResource(staging.get(), source.get());
  GpuMappedSubresource mapped;
  ASSERT_EQ(context_->Map(staging.get(), 0, GpuMap::Read, 0, mapped), GpuResult::Ok);
  EXPECT_EQ(std::memcmp(mapped.data, texels, sizeof(texels)), 0);
  context_->Unmap(staging.get(), 0);
  EXPECT_EQ(headless_->GetStats().copies, 1u);

  const std::uint32_t invalidBefore = headless_->GetStats().invalidCalls;
  // Three ways not to match: a smaller size, another format at the same size, and a buffer instead
  // of a texture. They count as invalid calls, and the number of copies stays where it was.
  context_->CopyResource(smaller.get(), source.get());
  context_->CopyResource(otherFormat.get(), source.get());
  context_->CopyResource(buffer.get(), source.get());
  EXPECT_EQ(headless_->GetStats().invalidCalls, invalidBefore + 3);
  EXPECT_EQ(headless_->GetStats().copies, 1u);

  // Texels (1..2, 2..3) of the source to the corner of the small one.
  const GpuBox box{1, 2, 0, 3, 4, 1};
  context_->CopySubresourceRegion(smaller.get(), 0, 0, 0, 0, source.get(), 0, &box);
  std::uint32_t copied[4];
  std::memcpy(copied, HeadlessGpuBytes(smaller.get()).data(), 16);
  // The box starts at column 1 of row 2, 4 x 2 + 1 + 1 = 10, and continues in row 3 with 14. In
  // the 2 x 2 destination the two rows follow each other directly.
  EXPECT_EQ(copied[0], 10u);
  EXPECT_EQ(copied[1], 11u);
  EXPECT_EQ(copied[2], 14u);
  EXPECT_EQ(copied[3], 15u);
  // The same region one texel in does not fit.
  context_->CopySubresourceRegion(smaller.get(), 0, 1, 0, 0, source.get(), 0, &box);
  // The box is 2 wide, and 1 + 2 = 3 goes past the destination's width of 2.
  EXPECT_EQ(headless_->GetStats().invalidCalls, invalidBefore + 4);
}

// Clears the same colour into both channel orders. 0.5 x 255 = 127.5 is rounded up to 128, and the
// BGRA texture stores the channels as blue, green, red, alpha.
TEST_F(GpuHeadlessTest, ClearFillsEightBitTargets) {
  auto rgba = device_->CreateTexture2D(TextureDesc(2, 2, GpuFormat::R8G8B8A8_Unorm, GpuBind::RenderTarget), nullptr);
  auto bgra = device_->CreateTexture2D(TextureDesc(2, 2, GpuFormat::B8G8R8A8_Unorm, GpuBind::RenderTarget), nullptr);
  auto rgbaView = device_->CreateRenderTargetView(rgba.get(), nullptr);
  auto bgraView = device_->CreateRenderTargetView(bgra.get(), nullptr);
  const float colour[4] = {1.0f, 0.5f, 0.0f, 1.0f};
  context_->ClearRenderTargetView(rgbaView.get(), colour);
  context_->ClearRenderTargetView(bgraView.get(), colour);
  const std::uint8_t rgbaTexel[4] = {255, 128, 0, 255};
  const std::uint8_t bgraTexel[4] = {0, 128, 255, 255};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(std::memcmp(HeadlessGpuBytes(rgba.get()).data() + i * 4, rgbaTexel, 4), 0);
    EXPECT_EQ(std::memcmp(HeadlessGpuBytes(bgra.get()).data() + i * 4, bgraTexel, 4), 0);
  }
}

TEST_F(GpuHeadlessTest, ClearFillsEveryTexelOfTheViewedSubresourcesOnly) {
  // Odd sizes leave no power-of-two run, and the top mip holds more than the 32 KiB block
  // the fill copies in, so a fill that stops short or runs over shows.
  struct Case {
    GpuFormat format;
    float colour[4];
    // False where the clear does not write the texture's bytes; the test then expects the old
    // contents everywhere.
    bool filled;
    std::uint8_t texel[4];
  };
  // In the sRGB formats 0.5 is encoded as about 0.735, which gives 188 instead of 128, while alpha
  // stays linear: 0.25 x 255 = 63.75 becomes 64. The X8 format stores the alpha byte too. The last
  // entry has 8-byte texels and is not filled.
  const Case cases[] = {
      {GpuFormat::R8G8B8A8_Unorm, {1.0f, 0.5f, 0.0f, 0.25f}, true, {255, 128, 0, 64}},
      {GpuFormat::R8G8B8A8_Unorm_Srgb, {1.0f, 0.5f, 0.0f, 0.25f}, true, {255, 188, 0, 64}},
      {GpuFormat::B8G8R8A8_Unorm, {1.0f, 0.5f, 0.0f, 0.25f}, true, {0, 128, 255, 64}},
      {GpuFormat::B8G8R8A8_Unorm_Srgb, {1.0f, 0.5f, 0.0f, 0.25f}, true, {0, 188, 255, 64}},
      {GpuFormat::B8G8R8X8_Unorm, {1.0f, 0.5f, 0.0f, 0.25f}, true, {0, 128, 255, 64}},
      // Texels of four equal bytes.
      {GpuFormat::R8G8B8A8_Unorm, {0.0f, 0.0f, 0.0f, 0.0f}, true, {0, 0, 0, 0}},
      {GpuFormat::B8G8R8A8_Unorm, {1.0f, 1.0f, 1.0f, 1.0f}, true, {255, 255, 255, 255}},
      {GpuFormat::R16G16B16A16_Float, {1.0f, 0.5f, 0.0f, 0.25f}, false, {}},
  };
  // Bytes written before the clears, or none made yet: the clears then wait for them.
  for (const bool made : {true, false})
  for (const Case& c : cases) {
    // Combines both loop variables in one number: an odd trace has its bytes made first, and half
    // of it, rounded down, is the format.
    SCOPED_TRACE(static_cast<int>(c.format) * 2 + made);
    // The top level takes 101 x 97 x 4 = 39188 bytes for the four-byte formats, more than one
    // block of 32768.
    GpuTexture2DDesc desc = TextureDesc(101, 97, c.format, GpuBind::RenderTarget);
    desc.mipLevels = 2;
    desc.arraySize = 4;
    auto texture = device_->CreateTexture2D(desc, nullptr);
    ASSERT_TRUE(texture);
    GpuViewDesc viewDesc;
    viewDesc.format = c.format;
    viewDesc.dimension = GpuViewDimension::Texture2DArray;
    // The view covers mip 0 of slices 1 and 2, leaving slices before and after it, and mip 1
    // throughout, to show a clear that strays.
    viewDesc.mostDetailedMip = 0;
    viewDesc.firstArraySlice = 1;
    viewDesc.arraySize = 2;
    auto view = device_->CreateRenderTargetView(texture.get(), &viewDesc);
    ASSERT_TRUE(view);
    // Skipped altogether when made is false, so that in that round the clears come before the
    // first request for bytes.
    for (std::uint32_t sub = 0; made && sub < 8; ++sub) {
      const std::span<std::uint8_t> bytes = HeadlessGpuBytes(texture.get(), sub);
      std::memset(bytes.data(), 0xCD, bytes.size());
    }
    // Two clears in a row with different colours: the second must win, whether they are carried
    // out at once or later.
    const float earlier[4] = {0.2f, 0.4f, 0.6f, 0.8f};
    context_->ClearRenderTargetView(view.get(), earlier);
    context_->ClearRenderTargetView(view.get(), c.colour);
    // What the bytes outside the view must still hold: the pattern written above, or the zero of a
    // new texture.
    const std::uint8_t before = made ? 0xCD : 0;

    for (std::uint32_t slice = 0; slice < 4; ++slice) {
      for (std::uint32_t mip = 0; mip < 2; ++mip) {
        // Subresources run through the mips of a slice before the next slice, so with two mips
        // slice 2, mip 0 is number 4.
        const std::span<std::uint8_t> bytes = HeadlessGpuBytes(texture.get(), slice * 2 + mip);
        const bool viewed = c.filled && mip == 0 && (slice == 1 || slice == 2);
        // Mip 1 halves both sizes and rounds down: 101 x 97 becomes 50 x 48.
        ASSERT_EQ(bytes.size(), (mip == 0 ? 101u * 97 : 50u * 48) * GpuFormatByteSize(c.format));
        std::size_t wrong = 0;
        // Counts the wrong bytes instead of checking them singly, so a bad fill gives one message
        // per subresource. The index i % 4 suits four-byte texels; the wider format is not filled,
        // so its texel values are not used.
        for (std::size_t i = 0; i < bytes.size(); ++i) wrong += bytes[i] != (viewed ? c.texel[i % 4] : before);
        EXPECT_EQ(wrong, 0u) << "slice " << slice << " mip " << mip;
      }
    }
  }
}

// The device skips a clear or copy of the value a target already holds throughout; each
// way of writing the target in between must make the next one write again.
TEST_F(GpuHeadlessTest, AClearOrCopyAfterAnyWriteFillsTheTargetAgain) {
  constexpr std::uint32_t kSize = 64;
  std::vector<std::uint32_t> pattern(kSize * kSize);
  // The product wraps at 32 bits, and since the factor is odd the texels all differ. At most one
  // could equal red, so a copy of this pattern cannot be mistaken for a clear.
  for (std::uint32_t i = 0; i < pattern.size(); ++i) pattern[i] = i * 2654435761u;
  const GpuSubresourceData initial{pattern.data(), kSize * 4, 0};
  auto source = device_->CreateTexture2D(
      TextureDesc(kSize, kSize, GpuFormat::R8G8B8A8_Unorm, GpuBind::ShaderResource), &initial);
  // Holds red throughout and serves as the source when fill works by copy instead of by clear.
  auto cleared = device_->CreateTexture2D(
      TextureDesc(kSize, kSize, GpuFormat::R8G8B8A8_Unorm, GpuBind::RenderTarget), nullptr);
  auto clearedView = device_->CreateRenderTargetView(cleared.get(), nullptr);
  ASSERT_TRUE(source && cleared && clearedView);
  const float red[4] = {1.0f, 0.0f, 0.0f, 1.0f};
  context_->ClearRenderTargetView(clearedView.get(), red);
  // The bytes 255, 0, 0, 255 read as one little-endian integer, the form in which countOther
  // compares them.
  const std::uint32_t redTexel = 0xFF0000FFu;

  const std::uint32_t one = 0x12345678u;
  const GpuBox oneTexel{0, 0, 0, 1, 1, 1};
  struct Writer {
    const char* name;
    // Gets the target and, for the last writer, the bytes handed out earlier. It must leave at
    // least one texel that is not red.
    std::function<void(GpuTexture2D&, std::span<std::uint8_t>)> write;
  };
  const Writer writers[] = {
      {"update", [&](GpuTexture2D& t, std::span<std::uint8_t>) { context_->UpdateSubresource(&t, 0, &oneTexel, &one, 4, 0); }},
      {"copy region", [&](GpuTexture2D& t, std::span<std::uint8_t>) {
         // Copies the source's texel 0, whose value is 0, to position (5, 5).
         context_->CopySubresourceRegion(&t, 0, 5, 5, 0, source.get(), 0, &oneTexel);
       }},
      {"copy", [&](GpuTexture2D& t, std::span<std::uint8_t>) { context_->CopyResource(&t, source.get()); }},
      // Bytes handed out before the clears and written after them.
      {"bytes", [&](GpuTexture2D&, std::span<std::uint8_t> early) { std::memcpy(early.data() + 40, &one, 4); }},
  };
  // Returns how many texels differ from the expected value. The size check is not fatal, so the
  // copy is bounded by the smaller size to stay within both buffers if it fails.
  const auto countOther = [&](GpuTexture2D& texture, std::uint32_t expected) {
    std::vector<std::uint32_t> texels(kSize * kSize);
    const std::span<std::uint8_t> bytes = HeadlessGpuBytes(&texture);
    EXPECT_EQ(bytes.size(), texels.size() * 4);
    std::memcpy(texels.data(), bytes.data(), std::min(bytes.size(), texels.size() * 4));
    return std::count_if(texels.begin(), texels.end(), [&](std::uint32_t t) { return t != expected; });
  };
  for (const bool byCopy : {false, true}) {
    for (const Writer& writer : writers) {
      SCOPED_TRACE(std::string(writer.name) + (byCopy ? " then a copy" : " then a clear"));
      auto target = device_->CreateTexture2D(
          TextureDesc(kSize, kSize, GpuFormat::R8G8B8A8_Unorm, GpuBind::RenderTarget), nullptr);
      auto view = device_->CreateRenderTargetView(target.get(), nullptr);
      ASSERT_TRUE(target && view);
      // The bytes are taken before the fills for the one writer that needs them. For the others
      // the target's bytes are first asked for in countOther, after the write.
      const std::span<std::uint8_t> early = std::string_view(writer.name) == "bytes"
                                                ? HeadlessGpuBytes(target.get())
                                                : std::span<std::uint8_t>();
      // Brings the whole target to red by the method under test.
      const auto fill = [&] {
        if (byCopy) {
          context_->CopyResource(target.get(), cleared.get());
        } else {
          context_->ClearRenderTargetView(view.get(), red);
        }
      };
      fill();
      // The second fill finds the target red already, which is the case the device may skip. The
      // write must end that, so that the fill after it is carried out.
      fill();
      writer.write(*target, early);
      // Makes sure that the writer did change the target; without this, a writer with no effect
      // would let the last check pass for nothing.
      EXPECT_GT(countOther(*target, redTexel), 0);
      fill();
      EXPECT_EQ(countOther(*target, redTexel), 0);
    }
  }
  // A new target reads as zero, and clearing it to zero keeps it so.
  auto fresh = device_->CreateTexture2D(TextureDesc(kSize, kSize, GpuFormat::R8G8B8A8_Unorm, GpuBind::RenderTarget),
                                        nullptr);
  auto freshView = device_->CreateRenderTargetView(fresh.get(), nullptr);
  const float black[4] = {};
  // Nothing was written to this texture before, so a skipped clear and a real one must read the
  // same.
  context_->ClearRenderTargetView(freshView.get(), black);
  EXPECT_EQ(countOther(*fresh, 0u), 0);
}

// Binds a distinct value at nearly every stage of the pipeline, draws, and compares the snapshots
// that the draw records carry. The second half covers the switches for the logs, invalid bindings
// and ClearState.
TEST_F(GpuHeadlessTest, DrawsRecordTheStateTheyUsed) {
  const auto vsBytes = ShaderBytes(GpuShaderStage::Vertex);
  const auto psBytes = ShaderBytes(GpuShaderStage::Pixel);
  auto vs = device_->CreateVertexShader(vsBytes.data(), vsBytes.size());
  auto ps = device_->CreatePixelShader(psBytes.data(), psBytes.size());
  auto vb = device_->CreateBuffer(BufferDesc(64, GpuUsage::Default, GpuBind::VertexBuffer), nullptr);
  auto ib = device_->CreateBuffer(BufferDesc(64, GpuUsage::Default, GpuBind::IndexBuffer), nullptr);
  auto cb = device_->CreateBuffer(BufferDesc(64, GpuUsage::Default, GpuBind::ConstantBuffer), nullptr);
  auto blend = device_->CreateBlendState(GpuBlendDesc{});
  auto depth = device_->CreateDepthStencilState(GpuDepthStencilDesc{});
  auto target = device_->CreateRenderTargetView(swapChain_->GetBuffer(0), nullptr);
  ASSERT_TRUE(vs && ps && vb && ib && cb && blend && depth && target);
  // Drops what the creation calls left behind, so the counts and the call list below start with
  // the first binding.
  headless_->ClearRecords();

  GpuBuffer* vbs[] = {vb.get()};
  const std::uint32_t stride = 24;
  const std::uint32_t offset = 8;
  // Slot 2 rather than 0, so that a binding put in the wrong slot shows.
  context_->IASetVertexBuffers(2, 1, vbs, &stride, &offset);
  context_->IASetIndexBuffer(ib.get(), GpuFormat::R16_Uint, 4);
  context_->IASetPrimitiveTopology(GpuTopology::TriangleList);
  context_->VSSetShader(vs.get());
  context_->PSSetShader(ps.get());
  GpuBuffer* cbs[] = {cb.get()};
  context_->SetConstantBuffers(GpuShaderStage::Pixel, 5, 1, cbs);
  const float factor[4] = {0.25f, 0.5f, 0.75f, 1.0f};
  context_->OMSetBlendState(blend.get(), factor, 0xF0);
  context_->OMSetDepthStencilState(depth.get(), 3);
  GpuRenderTargetView* targets[] = {target.get()};
  context_->OMSetRenderTargets(1, targets, nullptr);
  const GpuViewport viewport{0, 0, 64, 32, 0, 1};
  context_->RSSetViewports(1, &viewport);
  // The arguments are index count, first index and base vertex, and the base vertex may be
  // negative.
  context_->DrawIndexed(36, 6, -2);
  context_->DrawIndexed(12, 0, 0);
  // Changes one binding between the draws, which must give the third draw a snapshot of its own.
  context_->PSSetShader(nullptr);
  context_->DrawInstanced(4, 10, 1, 2);

  const std::vector<HeadlessDrawRecord>& draws = headless_->GetDraws();
  ASSERT_EQ(draws.size(), 3u);
  EXPECT_EQ(headless_->GetStats().draws, 3u);
  const HeadlessDrawRecord& first = draws[0];
  EXPECT_EQ(first.call, HeadlessCall::DrawIndexed);
  EXPECT_EQ(first.count, 36u);
  EXPECT_EQ(first.start, 6u);
  EXPECT_EQ(first.baseVertex, -2);
  const HeadlessBoundState& state = *first.state;
  EXPECT_EQ(state.vertexBuffers[2], vb.get());
  EXPECT_EQ(state.vertexStrides[2], 24u);
  EXPECT_EQ(state.vertexOffsets[2], 8u);
  EXPECT_EQ(state.indexBuffer, ib.get());
  EXPECT_EQ(state.indexFormat, GpuFormat::R16_Uint);
  EXPECT_EQ(state.indexOffset, 4u);
  EXPECT_EQ(state.topology, GpuTopology::TriangleList);
  EXPECT_EQ(state.vertexShader, vs.get());
  EXPECT_EQ(state.pixelShader, ps.get());
  EXPECT_EQ(state.Stage(GpuShaderStage::Pixel).constantBuffers[5], cb.get());
  // Slots are kept per stage: the buffer bound to the pixel stage must not show up in the vertex
  // stage.
  EXPECT_EQ(state.Stage(GpuShaderStage::Vertex).constantBuffers[5], nullptr);
  EXPECT_EQ(state.blendState, blend.get());
  EXPECT_EQ(state.blendFactor[2], 0.75f);
  EXPECT_EQ(state.sampleMask, 0xF0u);
  EXPECT_EQ(state.stencilRef, 3u);
  EXPECT_EQ(state.renderTargets[0], target.get());
  EXPECT_EQ(state.renderTargetCount, 1u);
  EXPECT_EQ(state.viewportCount, 1u);
  EXPECT_EQ(state.viewports[0].width, 64.0f);
  // Compares pointers: draws with the same state share one snapshot instead of each keeping a
  // copy.
  EXPECT_EQ(draws[1].state, draws[0].state) << "nothing changed between the draws";
  EXPECT_NE(draws[2].state, draws[1].state);
  EXPECT_EQ(draws[2].state->pixelShader, nullptr);
  EXPECT_EQ(draws[2].instanceCount, 10u);
  EXPECT_EQ(draws[2].startInstance, 2u);
  EXPECT_EQ(draws[0].state->pixelShader, ps.get()) << "earlier snapshots keep their state";

  // The call log lists bindings and draws in the order they were made, including the PSSetShader
  // with null.
  const std::vector<HeadlessCall> expected = {
      HeadlessCall::IASetVertexBuffers, HeadlessCall::IASetIndexBuffer, HeadlessCall::IASetPrimitiveTopology,
      HeadlessCall::VSSetShader,        HeadlessCall::PSSetShader,      HeadlessCall::SetConstantBuffers,
      HeadlessCall::OMSetBlendState,    HeadlessCall::OMSetDepthStencilState, HeadlessCall::OMSetRenderTargets,
      HeadlessCall::RSSetViewports,     HeadlessCall::DrawIndexed,      HeadlessCall::DrawIndexed,
      HeadlessCall::PSSetShader,        HeadlessCall::DrawInstanced};
  EXPECT_EQ(headless_->GetCalls(), expected);

  // Counters keep running with the logs off.
  headless_->ClearRecords();
  // The switches stop the lists alone. The Draw that follows is still counted, as 1 because
  // ClearRecords reset the counter.
  headless_->SetRecordDraws(false);
  headless_->SetRecordCalls(false);
  context_->Draw(3, 0);
  EXPECT_TRUE(headless_->GetDraws().empty());
  EXPECT_TRUE(headless_->GetCalls().empty());
  EXPECT_EQ(headless_->GetStats().draws, 1u);

  // Slot ranges past the end are ignored whole; buffers without the binding bind as null.
  headless_->SetRecordDraws(true);
  GpuBuffer* two[] = {cb.get(), cb.get()};
  // Starts at the last slot with two buffers, so one would fall outside. The call is dropped as a
  // whole: even the last slot, which does exist, stays null.
  context_->SetConstantBuffers(GpuShaderStage::Vertex, kGpuConstantBufferSlots - 1, 2, two);
  EXPECT_EQ(headless_->GetBoundState().Stage(GpuShaderStage::Vertex).constantBuffers[kGpuConstantBufferSlots - 1],
            nullptr);
  // vbs holds a buffer made without the constant-buffer binding. Together with the call above,
  // this makes the two invalid calls counted below.
  context_->SetConstantBuffers(GpuShaderStage::Vertex, 0, 1, vbs);
  EXPECT_EQ(headless_->GetBoundState().Stage(GpuShaderStage::Vertex).constantBuffers[0], nullptr);
  EXPECT_EQ(headless_->GetStats().invalidCalls, 2u);

  // Unlike ClearRecords, which concerns logs and counters, this empties the bindings themselves.
  context_->ClearState();
  const HeadlessBoundState& cleared = headless_->GetBoundState();
  EXPECT_EQ(cleared.vertexShader, nullptr);
  EXPECT_EQ(cleared.vertexBuffers[2], nullptr);
  EXPECT_EQ(cleared.renderTargets[0], nullptr);
}

// Binds an object of nearly every kind, destroys them while bound and expects null in the slots,
// so that later draws do not refer to dead objects.
TEST_F(GpuHeadlessTest, DestroyingABoundObjectUnbindsIt) {
  const auto vsBytes = ShaderBytes(GpuShaderStage::Vertex);
  auto vs = device_->CreateVertexShader(vsBytes.data(), vsBytes.size());
  auto vb = device_->CreateBuffer(BufferDesc(64, GpuUsage::Default, GpuBind::VertexBuffer), nullptr);
  auto cb = device_->CreateBuffer(BufferDesc(64, GpuUsage::Default, GpuBind::ConstantBuffer), nullptr);
  auto texture = device_->CreateTexture2D(
      TextureDesc(4, 4, GpuFormat::R8G8B8A8_Unorm, GpuBind::ShaderResource | GpuBind::RenderTarget), nullptr);
  auto srv = device_->CreateShaderResourceView(texture.get(), nullptr);
  auto rtv = device_->CreateRenderTargetView(texture.get(), nullptr);
  auto sampler = device_->CreateSamplerState(GpuSamplerDesc{});
  auto raster = device_->CreateRasterizerState(GpuRasterizerDesc{});
  auto depthTexture =
      device_->CreateTexture2D(TextureDesc(4, 4, GpuFormat::D24_Unorm_S8_Uint, GpuBind::DepthStencil), nullptr);
  auto dsv = device_->CreateDepthStencilView(depthTexture.get(), nullptr);

  GpuBuffer* vbs[] = {vb.get()};
  const std::uint32_t zero = 0;
  context_->IASetVertexBuffers(0, 1, vbs, &zero, &zero);
  context_->VSSetShader(vs.get());
  GpuBuffer* cbs[] = {cb.get()};
  // The geometry stage is used here so that the clean-up is seen to reach stages other than vertex
  // and pixel.
  context_->SetConstantBuffers(GpuShaderStage::Geometry, 1, 1, cbs);
  GpuShaderResourceView* srvs[] = {srv.get()};
  context_->SetShaderResources(GpuShaderStage::Pixel, 3, 1, srvs);
  GpuSamplerState* samplers[] = {sampler.get()};
  context_->SetSamplers(GpuShaderStage::Pixel, 3, 1, samplers);
  context_->RSSetState(raster.get());
  GpuRenderTargetView* rtvs[] = {rtv.get()};
  context_->OMSetRenderTargets(1, rtvs, dsv.get());
  // Takes a snapshot while the objects are alive, to be compared with the one after their
  // destruction.
  context_->Draw(3, 0);

  // The views are reset but their textures are kept, so it is the end of the view itself that
  // clears its slot.
  vs.reset();
  vb.reset();
  cb.reset();
  srv.reset();
  rtv.reset();
  sampler.reset();
  raster.reset();
  dsv.reset();
  const HeadlessBoundState& bound = headless_->GetBoundState();
  EXPECT_EQ(bound.vertexShader, nullptr);
  EXPECT_EQ(bound.vertexBuffers[0], nullptr);
  EXPECT_EQ(bound.Stage(GpuShaderStage::Geometry).constantBuffers[1], nullptr);
  EXPECT_EQ(bound.Stage(GpuShaderStage::Pixel).shaderResources[3], nullptr);
  EXPECT_EQ(bound.Stage(GpuShaderStage::Pixel).samplers[3], nullptr);
  EXPECT_EQ(bound.rasterizerState, nullptr);
  EXPECT_EQ(bound.renderTargets[0], nullptr);
  EXPECT_EQ(bound.depthStencil, nullptr);
  context_->Draw(3, 0);
  ASSERT_EQ(headless_->GetDraws().size(), 2u);
  EXPECT_EQ(headless_->GetDraws()[1].state->vertexShader, nullptr);
  // The pointer in the old record now refers to a destroyed shader. It may be compared as an
  // identity but must not be dereferenced.
  EXPECT_NE(headless_->GetDraws()[0].state->vertexShader, nullptr) << "the record keeps the identity";

  // Objects may even outlive the device without touching freed memory.
  auto late = device_->CreateBuffer(BufferDesc(16, GpuUsage::Default, GpuBind::ConstantBuffer), nullptr);
  // The buffer late is released after the device, and so are the two textures at the end of the
  // test. Their destructors must cope with a device that is gone.
  swapChain_.reset();
  device_.reset();
  late.reset();
}

// Follows the swap chain through presents with forced results, a lost device, resizing and full
// screen. The steps build on each other, since results and counts carry over.
TEST_F(GpuHeadlessTest, SwapChainPresentResizeAndFullScreen) {
  HeadlessGpuSwapChain* chain = AsHeadless(swapChain_.get());
  ASSERT_NE(chain, nullptr);
  EXPECT_EQ(swapChain_->Present(1, 0), GpuResult::Ok);
  EXPECT_EQ(swapChain_->Present(0, 0), GpuResult::Ok);
  // Sets the result that later presents return. A failing present is still logged and counted,
  // hence three below.
  chain->SetPresentResult(GpuResult::Failed);
  EXPECT_EQ(swapChain_->Present(1, 0), GpuResult::Failed);
  ASSERT_EQ(chain->GetPresents().size(), 3u);
  EXPECT_EQ(chain->GetPresents()[0].syncInterval, 1u);
  EXPECT_EQ(chain->GetPresents()[1].syncInterval, 0u);
  EXPECT_EQ(headless_->GetStats().presents, 3u);
  EXPECT_EQ(headless_->GetCalls().back(), HeadlessCall::Present);
  // A device that records nothing (a long run) keeps counting presents but no list of them.
  headless_->SetRecordCalls(false);
  // The forced failure is still in effect and the results are ignored; the point is the counting,
  // 3 + 100 = 103, while both lists stay at 3.
  for (int i = 0; i < 100; ++i) swapChain_->Present(1, 0);
  EXPECT_EQ(chain->GetPresents().size(), 3u);
  EXPECT_EQ(headless_->GetPresents().size(), 3u);
  EXPECT_EQ(headless_->GetStats().presents, 103u);
  headless_->SetRecordCalls(true);

  headless_->SetDeviceLost(true);
  EXPECT_EQ(device_->GetDeviceRemovedReason(), GpuResult::DeviceLost);
  // The present result is still set to Failed here, so a lost device takes precedence over it.
  EXPECT_EQ(swapChain_->Present(1, 0), GpuResult::DeviceLost);
  headless_->SetDeviceLost(false);
  // Undoes the forced result before the resizing part.
  chain->SetPresentResult(GpuResult::Ok);

  // Resizing fails while a view of the back buffer exists.
  auto view = device_->CreateRenderTargetView(swapChain_->GetBuffer(0), nullptr);
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(swapChain_->ResizeBuffers(0, 128, 72, GpuFormat::Unknown, 0), GpuResult::Failed);
  // The failed resize leaves the old buffer in place at its old size.
  EXPECT_EQ(swapChain_->GetBuffer(0)->GetDesc().width, 64u);
  view.reset();
  // Format Unknown keeps the current format, which is checked below; sizes other than zero are
  // taken as given.
  ASSERT_EQ(swapChain_->ResizeBuffers(0, 128, 72, GpuFormat::Unknown, 0), GpuResult::Ok);
  EXPECT_EQ(swapChain_->GetBuffer(0)->GetDesc().width, 128u);
  EXPECT_EQ(swapChain_->GetBuffer(0)->GetDesc().height, 72u);
  EXPECT_EQ(swapChain_->GetDesc().format, GpuFormat::R8G8B8A8_Unorm);
  // Zero takes the window's client size.
  ASSERT_EQ(swapChain_->ResizeBuffers(0, 0, 0, GpuFormat::B8G8R8A8_Unorm, 0), GpuResult::Ok);
  // 800 is the width the fixture gave its window, not the 64 the chain was created with.
  EXPECT_EQ(swapChain_->GetBuffer(0)->GetDesc().width, 800u);
  EXPECT_EQ(swapChain_->GetBuffer(0)->GetDesc().format, GpuFormat::B8G8R8A8_Unorm);
  // Three resizes were tried, and the one refused because of the view is not counted.
  EXPECT_EQ(chain->GetResizeBuffersCount(), 2);

  EXPECT_FALSE(swapChain_->GetFullscreenState());
  EXPECT_EQ(swapChain_->SetFullscreenState(true), GpuResult::Ok);
  EXPECT_TRUE(swapChain_->GetFullscreenState());
  DisplayMode mode;
  mode.width = 1280;
  mode.height = 720;
  // The request is recorded and can be read back from the chain, along with the full-screen calls.
  EXPECT_EQ(swapChain_->ResizeTarget(mode), GpuResult::Ok);
  EXPECT_EQ(chain->GetFullscreenCalls(), std::vector<bool>{true});
  ASSERT_EQ(chain->GetResizeTargets().size(), 1u);
  EXPECT_EQ(chain->GetResizeTargets()[0], mode);
}

// Sets the clock, its step and the sample count beforehand, so the answers of the queries can be
// stated exactly.
TEST_F(GpuHeadlessTest, QueriesAnswerAtOnceAndDeterministically) {
  headless_->SetTimestamp(5000);
  headless_->SetTimestampStep(250);
  headless_->SetOcclusionSamples(42);
  auto disjoint = device_->CreateQuery({GpuQueryType::TimestampDisjoint, 0});
  auto start = device_->CreateQuery({GpuQueryType::Timestamp, 0});
  auto end = device_->CreateQuery({GpuQueryType::Timestamp, 0});
  auto occlusion = device_->CreateQuery({GpuQueryType::Occlusion, 0});
  auto event = device_->CreateQuery({GpuQueryType::Event, 0});
  ASSERT_TRUE(disjoint && start && end && occlusion && event);
  // The value 4 is not accepted as a query type, so nothing is created.
  EXPECT_EQ(device_->CreateQuery({static_cast<GpuQueryType>(4), 0}), nullptr);

  std::uint64_t tick = 0;
  EXPECT_EQ(context_->GetData(start.get(), &tick, 8, 0), GpuResult::NotReady) << "never ended";
  context_->Begin(disjoint.get());
  // A timestamp takes the clock's value at End, and the clock then advances by its step: 5000 for
  // start, 5000 + 250 = 5250 for end. The disjoint query brackets both.
  context_->End(start.get());
  context_->End(end.get());
  context_->End(disjoint.get());
  std::uint64_t first = 0;
  std::uint64_t second = 0;
  ASSERT_EQ(context_->GetData(start.get(), &first, 8, 0), GpuResult::Ok);
  ASSERT_EQ(context_->GetData(end.get(), &second, 8, 0), GpuResult::Ok);
  EXPECT_EQ(first, 5000u);
  EXPECT_EQ(second, 5250u);
  GpuTimestampDisjointData data;
  ASSERT_EQ(context_->GetData(disjoint.get(), &data, sizeof(data), 0), GpuResult::Ok);
  // At this frequency a tick is one nanosecond, so the step of 250 is 250 ns.
  EXPECT_EQ(data.frequency, 1000000000u);
  EXPECT_EQ(data.disjoint, 0u);
  headless_->SetTimestampDisjoint(true);
  context_->Begin(disjoint.get());
  // Begin withdraws the earlier answer: the query that was ready a moment ago has no result until
  // it is ended again.
  EXPECT_EQ(context_->GetData(disjoint.get(), &data, sizeof(data), 0), GpuResult::NotReady) << "begun, not ended";
  context_->End(disjoint.get());
  ASSERT_EQ(context_->GetData(disjoint.get(), &data, sizeof(data), 0), GpuResult::Ok);
  EXPECT_EQ(data.disjoint, 1u);

  context_->Begin(occlusion.get());
  context_->End(occlusion.get());
  std::uint64_t samples = 0;
  ASSERT_EQ(context_->GetData(occlusion.get(), &samples, 8, 0), GpuResult::Ok);
  EXPECT_EQ(samples, 42u);
  // An event takes no Begin; ending it is enough, and the answer is there at once.
  context_->End(event.get());
  std::uint32_t done = 0;
  ASSERT_EQ(context_->GetData(event.get(), &done, 4, 0), GpuResult::Ok);
  EXPECT_EQ(done, 1u);
  EXPECT_EQ(context_->GetData(event.get(), nullptr, 0, 0), GpuResult::Ok) << "poll without data";

  // The size must match the query's type exactly: a timestamp has 8 bytes and an event 4. Too
  // small and too large are both refused.
  EXPECT_EQ(context_->GetData(start.get(), &first, 4, 0), GpuResult::Failed) << "wrong size";
  EXPECT_EQ(context_->GetData(event.get(), &first, 8, 0), GpuResult::Failed) << "wrong size";
  const std::uint32_t invalidBefore = headless_->GetStats().invalidCalls;
  context_->Begin(start.get());
  EXPECT_EQ(headless_->GetStats().invalidCalls, invalidBefore + 1) << "timestamps take no Begin";
}

// The factory settings that the test changes are global and would carry over into later tests of
// the same process.
class GpuHeadlessFactory : public ::testing::Test {
protected:
  // Runs after a failed assertion as well, so the settings are restored even if the test stops
  // early.
  void TearDown() override { ResetHeadlessGpuFactory(); }
};

// Reads the built-in adapter and modes first, and then changes them while the factory and output
// objects stay alive.
TEST_F(GpuHeadlessFactory, OneAdapterWithOneOutputAndSettableModes) {
  auto factory = CreateGpuFactory(GpuBackend::Headless);
  ASSERT_NE(factory, nullptr);
  auto adapter = factory->EnumAdapters(0);
  ASSERT_NE(adapter, nullptr);
  EXPECT_EQ(factory->EnumAdapters(1), nullptr);
  EXPECT_EQ(adapter->GetDesc().description, u"Headless Adapter");
  auto output = adapter->EnumOutputs(0);
  ASSERT_NE(output, nullptr);
  EXPECT_EQ(adapter->EnumOutputs(1), nullptr);
  EXPECT_EQ(output->GetDesktopCoordinates(), (DisplayRect{0, 0, 1920, 1080}));

  std::vector<DisplayMode> modes;
  ASSERT_EQ(output->GetDisplayModeList(GpuFormat::R8G8B8A8_Unorm, kGpuEnumModesInterlaced, modes), GpuResult::Ok);
  ASSERT_FALSE(modes.empty());
  for (const DisplayMode& mode : modes) {
    EXPECT_EQ(mode.refreshNumerator, 60u);
    EXPECT_LE(mode.width, 1920u);
  }
  // The built-in list ends with the mode that fills the default desktop of 1920 x 1080.
  EXPECT_EQ(modes.back().width, 1920u);
  EXPECT_EQ(modes.back().height, 1080u);

  // The sixth value, 2, marks this mode as interlaced. The one after it has a format other than
  // kDisplayModeFormat, and the third has a rate of 60000 / 1001, about 59.94 Hz.
  DisplayMode interlaced{1280, 720, 60, 1, kDisplayModeFormat, 2, 0};
  DisplayMode other{800, 600, 75, 1, 87, 0, 0};
  DisplayMode wide{2560, 1080, 60000, 1001, kDisplayModeFormat, 0, 0};
  SetHeadlessDisplayModes({interlaced, other, wide});
  SetHeadlessDesktopRect({0, 0, 2560, 1080});
  // The output made before the change already sees the new modes. The mode with the foreign format
  // is left out with and without the flag, while the interlaced one is listed when the flag asks
  // for it.
  ASSERT_EQ(output->GetDisplayModeList(GpuFormat::R8G8B8A8_Unorm, kGpuEnumModesInterlaced, modes), GpuResult::Ok);
  EXPECT_EQ(modes, (std::vector<DisplayMode>{interlaced, wide}));
  ASSERT_EQ(output->GetDisplayModeList(GpuFormat::R8G8B8A8_Unorm, 0, modes), GpuResult::Ok);
  EXPECT_EQ(modes, (std::vector<DisplayMode>{wide}));
  EXPECT_EQ(output->GetDesktopCoordinates().Width(), 2560);

  SetHeadlessEnumerationFails(true);
  EXPECT_EQ(output->GetDisplayModeList(GpuFormat::R8G8B8A8_Unorm, 0, modes), GpuResult::Failed);
  // The list held one mode from the call before; a failure must empty it, not leave old entries
  // standing.
  EXPECT_TRUE(modes.empty());
  EXPECT_EQ(factory->EnumAdapters(0), nullptr);

  // A null window is accepted. The flags are stored where the test can read them back.
  EXPECT_EQ(factory->MakeWindowAssociation(nullptr, kGpuWindowAssociationNoAltEnter), GpuResult::Ok);
  EXPECT_EQ(GetHeadlessWindowAssociationFlags(), kGpuWindowAssociationNoAltEnter);
}

TEST_F(GpuHeadlessTest, CompressedUpdatesMoveBlocksOfTheirFormatsSize) {
  // An 8x8 one-channel texture is 2 x 2 blocks of 8 bytes; the lower right one is updated.
  auto texture = device_->CreateTexture2D(TextureDesc(8, 8, GpuFormat::BC4_Unorm, GpuBind::ShaderResource), nullptr);
  ASSERT_NE(texture, nullptr);
  const std::uint8_t block[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  // The box is in texels, not in blocks, and its edges lie on multiples of 4.
  const GpuBox box{4, 4, 0, 8, 8, 1};
  context_->UpdateSubresource(texture.get(), 0, &box, block, 8, 0);
  const std::span<std::uint8_t> bytes = HeadlessGpuBytes(texture.get());
  ASSERT_EQ(bytes.size(), 32u);
  // The updated block is the last of four, so it occupies bytes 24 to 31; the three before it must
  // stay zero.
  EXPECT_EQ(std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + 24), std::vector<std::uint8_t>(24, 0));
  EXPECT_EQ(0, std::memcmp(bytes.data() + 24, block, 8));
}

TEST_F(GpuHeadlessTest, InitialDataFillsEverySubresourceFromItsPitch) {
  // Two slices of a 4x2 texture with two mips; the caller's rows are padded to 32 bytes.
  std::vector<std::uint8_t> rows(64);
  // A byte's value is its position, so a stored byte tells which source offset it was read from.
  for (std::size_t i = 0; i < rows.size(); ++i) rows[i] = static_cast<std::uint8_t>(i);
  // The order is slice 0 with both mips, then slice 1. Slice 1 starts one byte later, which makes
  // its first byte 1 and tells the slices apart.
  const GpuSubresourceData initial[4] = {{rows.data(), 32, 0}, {rows.data(), 32, 0}, {rows.data() + 1, 32, 0},
                                         {rows.data() + 1, 32, 0}};
  GpuTexture2DDesc desc = TextureDesc(4, 2, GpuFormat::R8G8B8A8_Unorm, GpuBind::ShaderResource, GpuUsage::Immutable);
  desc.mipLevels = 2;
  desc.arraySize = 2;
  auto texture = device_->CreateTexture2D(desc, initial);
  ASSERT_NE(texture, nullptr);
  const std::span<std::uint8_t> top = HeadlessGpuBytes(texture.get(), 0);
  ASSERT_EQ(top.size(), 32u);
  // A stored row is 4 x 4 = 16 bytes, so byte 15 ends row 0 and byte 16 begins row 1, which comes
  // from offset 32 of the source.
  EXPECT_EQ(top[15], 15);
  EXPECT_EQ(top[16], 32) << "the second row comes from the caller's pitch";
  const HeadlessSubresourceLayout mip1 = HeadlessGpuLayout(texture.get(), 1);
  EXPECT_EQ(mip1.width, 2u);
  EXPECT_EQ(mip1.height, 1u);
  EXPECT_EQ(mip1.rowPitch, 8u);
  EXPECT_EQ(HeadlessGpuBytes(texture.get(), 2)[0], 1) << "slice 1 starts after slice 0's mips";
  // Two slices with two mips have the subresources 0 to 3; number 4 gives an empty span.
  EXPECT_TRUE(HeadlessGpuBytes(texture.get(), 4).empty());

  // A pitch shorter than a row is refused rather than read past.
  const GpuSubresourceData shortRows[4] = {{rows.data(), 8, 0}, {rows.data(), 8, 0}, {rows.data(), 8, 0},
                                           {rows.data(), 8, 0}};
  // The top level needs 16 bytes per row, and 8 are offered. Mip 1 would fit, but one level that
  // does not is enough to refuse the texture.
  EXPECT_EQ(device_->CreateTexture2D(desc, shortRows), nullptr);

  // Compressed formats are laid out in 4x4 blocks.
  auto bc1 = device_->CreateTexture2D(TextureDesc(8, 6, GpuFormat::BC1_Unorm, GpuBind::ShaderResource), nullptr);
  auto bc3 = device_->CreateTexture2D(TextureDesc(8, 6, GpuFormat::BC3_Unorm, GpuBind::ShaderResource), nullptr);
  // A height of 6 rounds up to two rows of blocks, and a width of 8 is two blocks. With 8-byte
  // blocks this is 16 per row and 32 in total; BC3 has 16-byte blocks and doubles both.
  EXPECT_EQ(HeadlessGpuLayout(bc1.get()).rowPitch, 16u);
  EXPECT_EQ(HeadlessGpuLayout(bc1.get()).size, 32u);
  EXPECT_EQ(HeadlessGpuLayout(bc3.get()).rowPitch, 32u);
  EXPECT_EQ(HeadlessGpuLayout(bc3.get()).size, 64u);
  auto bc4 = device_->CreateTexture2D(TextureDesc(8, 6, GpuFormat::BC4_Unorm, GpuBind::ShaderResource), nullptr);
  EXPECT_EQ(HeadlessGpuLayout(bc4.get()).rowPitch, 16u);
  EXPECT_EQ(HeadlessGpuLayout(bc4.get()).size, 32u);

  // Packed 4:2:2 rows hold whole pairs: an odd width rounds up to the next pair.
  GpuTexture2DDesc pairs = TextureDesc(3, 2, GpuFormat::YUY2, GpuBind::ShaderResource);
  // Mip 0 is 3 wide and takes two pairs, 8 bytes. Mip 1 is 1 wide and still takes a whole pair, 4
  // bytes.
  pairs.mipLevels = 2;
  auto yuy2 = device_->CreateTexture2D(pairs, nullptr);
  ASSERT_NE(yuy2, nullptr);
  EXPECT_EQ(HeadlessGpuLayout(yuy2.get(), 0).rowPitch, 8u);
  EXPECT_EQ(HeadlessGpuLayout(yuy2.get(), 1).rowPitch, 4u);
}
