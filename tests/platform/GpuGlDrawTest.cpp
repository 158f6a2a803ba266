// Drawing on the GL device with Direct3D's conventions, checked by reading pixels back.

#include <cstring>

#include "GpuGlFixture.h"

using namespace platform;

namespace {

// The position goes out untouched with w = 1, so test vertices are given directly in normalised
// device coordinates. The two input locations are the ones kColourInputs ties to POSITION and
// COLOR.
const char* kColourVs = R"(#version 450
layout(location = 0) in vec3 inPosition;
layout(location = 1) in vec4 inColour;
layout(location = 0) out vec4 colour;
void main() {
  gl_Position = vec4(inPosition, 1.0);
  colour = inColour;
}
)";

const char* kColourPs = R"(#version 450
layout(location = 0) in vec4 colour;
layout(location = 0) out vec4 target;
void main() { target = colour; }
)";

// The third field is the GLSL location and the last the component count. CreateInputLayout matches
// the element table to these by semantic name and index, so the entries must follow the
// declarations in kColourVs.
const std::vector<GpuShaderInput> kColourInputs = {
    {"POSITION", 0, 0, GpuScalarType::Float, 3},
    {"COLOR", 0, 1, GpuScalarType::Float, 4},
};

// Position takes bytes 0 to 11 and the colour starts at 12, which makes the 16-byte stride the
// draws pass. The B8G8R8A8 format swaps the stored bytes back, so the shader sees red in its first
// component.
const GpuInputElementDesc kColourElements[] = {
    {"POSITION", 0, GpuFormat::R32G32B32_Float, 0, 0, GpuInputClass::PerVertex, 0},
    {"COLOR", 0, GpuFormat::B8G8R8A8_Unorm, 0, 12, GpuInputClass::PerVertex, 0},
};

// Any change to these fields has to be carried through Pack, kColourElements and the stride of 16
// used by the draws.
struct Vertex {
  float x, y, z;
  std::uint32_t bgra;  // 0xAARRGGBB: bytes B, G, R, A
};

// Vertices as the GPU reads them: three floats and four colour bytes, little-endian.
std::vector<std::uint8_t> Pack(const std::vector<Vertex>& vertices) {
  std::vector<std::uint8_t> bytes;
  auto put32 = [&bytes](std::uint32_t value) {
    // Shifting out the low byte first gives the same order on any host: 0xFFFF0000 becomes 00 00
    // FF FF, that is B = 0, G = 0, R = 255, A = 255.
    for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
  };
  for (const Vertex& v : vertices) {
    for (float f : {v.x, v.y, v.z}) {
      std::uint32_t bits;
      // Copying the bits avoids reading a float through an integer pointer, which the language
      // does not allow.
      std::memcpy(&bits, &f, 4);
      put32(bits);
    }
    put32(v.bgra);
  }
  return bytes;
}

// Red as vertex input, in BGRA order. The same colour read back from an RGBA target is kRed,
// 0xFF0000FF, so the two constants must not be swapped.
constexpr std::uint32_t kRedBgra = 0xFFFF0000;
constexpr std::uint32_t kRed = Rgba(255, 0, 0);
constexpr std::uint32_t kBlack = Rgba(0, 0, 0);

// Adds the colour shaders, their input layout and a cleared 64 x 64 target, bound before each test
// body starts. A test may replace vs_ or bind other state, and DrawTriangles then draws with it.
class GpuGlDraw : public GpuGlTest {
protected:
  void SetUp() override {
    GpuGlTest::SetUp();
    // A skip or fatal failure in the base SetUp only returns from that function, so without this
    // check the lines below would use a device that may not exist.
    if (IsSkipped() || HasFatalFailure()) return;
    const auto vsBlob = Blob(GpuShaderStage::Vertex, kColourVs, kColourInputs);
    vs_ = VertexShader(vsBlob);
    ps_ = PixelShader(kColourPs);
    // The layout is checked against the inputs recorded in the vertex blob, which is why the blob
    // is kept in a local beyond the shader's creation.
    layout_ = device_->CreateInputLayout(kColourElements, 2, vsBlob.data(), vsBlob.size());
    ASSERT_NE(layout_, nullptr);
    target_ = MakeTarget();
    BindAndClear(target_);
  }

  // Everything made from the device goes before the base TearDown destroys the device itself. Left
  // to the member destructors, these objects would outlive it.
  void TearDown() override {
    buffers_.clear();
    target_ = Target{};
    layout_.reset();
    vs_.reset();
    ps_.reset();
    GpuGlTest::TearDown();
  }

  // Draws the vertices as a triangle list with the colour shaders.
  void DrawTriangles(const std::vector<Vertex>& vertices) {
    // Each call uploads its own vertex buffer and sets the whole input and shader state, but
    // leaves blend, rasterizer, viewport and targets as the test set them. That is how a test
    // varies one state at a time.
    const std::vector<std::uint8_t> bytes = Pack(vertices);
    GpuBufferDesc desc;
    desc.byteWidth = static_cast<std::uint32_t>(bytes.size());
    desc.bindFlags = GpuBind::VertexBuffer;
    GpuSubresourceData data{bytes.data(), 0, 0};
    // The buffer is still bound after the draw, so it is kept in buffers_ until TearDown and not
    // freed on return.
    buffers_.push_back(device_->CreateBuffer(desc, &data));
    // A failed assertion leaves only this helper; the calling test goes on.
    ASSERT_NE(buffers_.back(), nullptr);
    GpuBuffer* buffer = buffers_.back().get();
    const std::uint32_t stride = 16, offset = 0;
    context_->IASetVertexBuffers(0, 1, &buffer, &stride, &offset);
    context_->IASetInputLayout(layout_.get());
    context_->IASetPrimitiveTopology(GpuTopology::TriangleList);
    context_->VSSetShader(vs_.get());
    context_->PSSetShader(ps_.get());
    context_->Draw(static_cast<std::uint32_t>(vertices.size()), 0);
  }

  // Copies the whole target back on every call. Tests that check many texels of one picture call
  // ReadBack once and use Texel on the result.
  std::uint32_t At(std::uint32_t x, std::uint32_t y) { return Texel(ReadBack(target_.texture.get()), kSize, x, y); }

  std::unique_ptr<GpuVertexShader> vs_;
  std::unique_ptr<GpuPixelShader> ps_;
  std::unique_ptr<GpuInputLayout> layout_;
  Target target_;
  std::vector<std::unique_ptr<GpuBuffer>> buffers_;
};

// Two triangles over the whole of NDC's top half (y > 0), clockwise on screen.
const std::vector<Vertex> kTopHalf = {{-1, 1, 0, kRedBgra}, {1, 1, 0, kRedBgra}, {-1, 0, 0, kRedBgra},
                                      {-1, 0, 0, kRedBgra}, {1, 1, 0, kRedBgra}, {1, 0, 0, kRedBgra}};
// One that covers everything, listed clockwise on screen.
const std::vector<Vertex> kFullScreen = {{-1, -1, 0, kRedBgra}, {-1, 3, 0, kRedBgra}, {3, -1, 0, kRedBgra}};

}  // namespace

// The expected values are written as Texel reads memory. For the BGRA target the first byte is
// blue, 0.6 * 255 = 153, so it stands in Rgba's first place.
TEST_F(GpuGlDraw, ClearWritesTheTargetsByteOrderIgnoringWriteMask) {
  struct Case {
    GpuFormat format;
    std::uint32_t expected;  // the bytes in memory, first lowest
  };
  // Colour (0.2, 0.4, 0.6, 0.8) is bytes 51, 102, 153, 204.
  const Case cases[] = {
      {GpuFormat::R8G8B8A8_Unorm, Rgba(51, 102, 153, 204)},
      {GpuFormat::B8G8R8A8_Unorm, Rgba(153, 102, 51, 204)},
  };
  // A state that writes nothing, sent to GL by a draw, must not stop a clear.
  GpuBlendDesc noWrites;
  // A GL clear obeys the colour mask, while a Direct3D clear does not, so the device has to lift
  // the mask for the clear.
  noWrites.renderTarget[0].renderTargetWriteMask = 0;
  auto blend = device_->CreateBlendState(noWrites);
  context_->OMSetBlendState(blend.get(), nullptr, 0xFFFFFFFF);
  DrawTriangles(kFullScreen);
  // Still black after a full-screen red triangle, which proves the zero write mask really was in
  // force before the clears are tried.
  EXPECT_EQ(At(10, 10), kBlack);
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.format));
    Target target = MakeTarget(c.format, 8, 8);
    const float colour[4] = {0.2f, 0.4f, 0.6f, 0.8f};
    context_->ClearRenderTargetView(target.view.get(), colour);
    const auto bytes = ReadBack(target.texture.get());
    EXPECT_EQ(Texel(bytes, 8, 0, 0), c.expected);
    // The first and last texels together show that the clear reached the whole 8 x 8 target.
    EXPECT_EQ(Texel(bytes, 8, 7, 7), c.expected);
  }
  // An sRGB target stores the colour encoded; alpha stays linear.
  Target srgb = MakeTarget(GpuFormat::R8G8B8A8_Unorm_Srgb, 8, 8);
  const float grey[4] = {0.2f, 0.2f, 0.2f, 0.8f};
  context_->ClearRenderTargetView(srgb.view.get(), grey);
  const std::uint32_t encoded = Texel(ReadBack(srgb.texture.get()), 8, 4, 4);
  // The sRGB curve takes 0.2 to about 0.4845, and times 255 that is 123.5, so either neighbouring
  // byte is accepted. Stored linearly it would have been 51.
  EXPECT_NEAR(int(encoded & 0xFF), 124, 1);
  // 0.8 * 255 = 204, the same alpha as in the linear formats.
  EXPECT_EQ(encoded >> 24, 204u);
}

// GL counts window rows from the bottom, so an unconverted draw would land upside down. With 64
// rows, y = 0 falls between rows 31 and 32; rows 30 and 34 lie close to it on either side.
TEST_F(GpuGlDraw, TopOfClipSpaceIsRowZeroAndViewportsCountFromTheTopLeft) {
  DrawTriangles(kTopHalf);
  EXPECT_EQ(At(5, 2), kRed);
  EXPECT_EQ(At(5, 30), kRed);
  EXPECT_EQ(At(5, 34), kBlack);
  EXPECT_EQ(At(5, 60), kBlack);

  // A viewport at (40, 8) of 16 x 16 texels: the full-screen triangle fills just that square.
  BindAndClear(target_);
  // The square covers columns 40 to 55 and rows 8 to 23. Counted from the bottom, as GL does, the
  // same numbers would give rows 40 to 55.
  const GpuViewport viewport{40, 8, 16, 16, 0, 1};
  context_->RSSetViewports(1, &viewport);
  DrawTriangles(kFullScreen);
  const auto bytes = ReadBack(target_.texture.get());
  // The first and last texels inside must be red and their direct neighbours outside black, so a
  // shift by a single texel in either direction fails.
  EXPECT_EQ(Texel(bytes, kSize, 40, 8), kRed);
  EXPECT_EQ(Texel(bytes, kSize, 55, 23), kRed);
  EXPECT_EQ(Texel(bytes, kSize, 39, 8), kBlack);
  EXPECT_EQ(Texel(bytes, kSize, 40, 7), kBlack);
  EXPECT_EQ(Texel(bytes, kSize, 56, 23), kBlack);
  EXPECT_EQ(Texel(bytes, kSize, 55, 24), kBlack);
}

TEST_F(GpuGlDraw, ClockwiseOnScreenIsTheFrontFace) {
  // Bottom-left, top, bottom-right turns clockwise on screen.
  const std::vector<Vertex> clockwise = {{-0.5f, -0.5f, 0, kRedBgra}, {0, 0.5f, 0, kRedBgra}, {0.5f, -0.5f, 0, kRedBgra}};
  // Swapping the last two corners reverses the winding but covers the same texels, so only culling
  // can change the result.
  const std::vector<Vertex> counterClockwise = {clockwise[0], clockwise[2], clockwise[1]};
  struct Case {
    const char* name;
    bool clockwiseTriangle;
    std::uint32_t cull;
    bool frontCounterClockwise;
    bool visible;
  };
  // Reversing the winding, the culled side or the front-face rule each flips the outcome, and the
  // cases change them one by one. The last one shows that a back face is drawn once culling is
  // off.
  const Case cases[] = {
      {"cw, cull back", true, GpuCull::Back, false, true},
      {"ccw, cull back", false, GpuCull::Back, false, false},
      {"cw, cull front", true, GpuCull::Front, false, false},
      {"ccw, cull front", false, GpuCull::Front, false, true},
      {"cw, cull back, front ccw", true, GpuCull::Back, true, false},
      {"ccw, cull back, front ccw", false, GpuCull::Back, true, true},
      {"ccw, cull none", false, GpuCull::None, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GpuRasterizerDesc desc;
    desc.cullMode = c.cull;
    desc.frontCounterClockwise = c.frontCounterClockwise;
    auto state = device_->CreateRasterizerState(desc);
    context_->RSSetState(state.get());
    BindAndClear(target_);
    DrawTriangles(c.clockwiseTriangle ? clockwise : counterClockwise);
    // Texel (32, 36) has its centre at about (0.02, -0.14), well inside both triangles.
    EXPECT_EQ(At(32, 36), c.visible ? kRed : kBlack);
    // The state object dies at the end of this pass, so it is unbound first.
    context_->RSSetState(nullptr);
  }
  // The null state culls back faces too.
  BindAndClear(target_);
  DrawTriangles(counterClockwise);
  EXPECT_EQ(At(32, 36), kBlack);
}

// The typeless texture is created once and seen through two views, as depth and stencil for
// drawing and as 24-bit depth for shaders. No depth-stencil state is set, so the default applies:
// LESS, with depth writes on.
TEST_F(GpuGlDraw, DepthRunsFromZeroToOne) {
  GpuTexture2DDesc desc;
  desc.width = kSize;
  desc.height = kSize;
  desc.format = GpuFormat::R24G8_Typeless;
  desc.bindFlags = GpuBind::DepthStencil | GpuBind::ShaderResource;
  auto depthTexture = device_->CreateTexture2D(desc, nullptr);
  ASSERT_NE(depthTexture, nullptr);
  GpuViewDesc dsvDesc;
  dsvDesc.format = GpuFormat::D24_Unorm_S8_Uint;
  dsvDesc.dimension = GpuViewDimension::Texture2D;
  auto dsv = device_->CreateDepthStencilView(depthTexture.get(), &dsvDesc);
  ASSERT_NE(dsv, nullptr);
  GpuViewDesc srvDesc;
  srvDesc.format = GpuFormat::R24_Unorm_X8_Typeless;
  srvDesc.dimension = GpuViewDimension::Texture2D;
  EXPECT_NE(device_->CreateShaderResourceView(depthTexture.get(), &srvDesc), nullptr);

  // z = 0.5 passes LESS against 0.6 and fails against 0.4 (it would pass both with -1..1).
  std::vector<Vertex> half = kFullScreen;
  for (Vertex& v : half) v.z = 0.5f;
  for (float cleared : {0.6f, 0.4f}) {
    SCOPED_TRACE(cleared);
    BindAndClear(target_, dsv.get());
    // BindAndClear clears colour only, so the depth has to be cleared here on each pass.
    context_->ClearDepthStencilView(dsv.get(), GpuClear::Depth | GpuClear::Stencil, cleared, 0);
    DrawTriangles(half);
    EXPECT_EQ(At(20, 20), cleared > 0.5f ? kRed : kBlack);
  }

  // The depth buffer reads back in D3D's layout: depth in the low 24 bits, stencil above.
  context_->ClearDepthStencilView(dsv.get(), GpuClear::Depth | GpuClear::Stencil, 0.25f, 7);
  // The staging copy keeps the typeless format, four bytes a texel, so Texel can read it like a
  // colour.
  const auto bytes = ReadBack(depthTexture.get());
  const std::uint32_t value = Texel(bytes, kSize, 3, 3);
  EXPECT_EQ(value >> 24, 7u);
  // Dividing by 0xFFFFFF turns the 24-bit integer back into 0 to 1. One step is about 6e-8, so the
  // tolerance allows some 16 steps of rounding.
  EXPECT_NEAR(double(value & 0xFFFFFF) / 0xFFFFFF, 0.25, 1e-6);

  // The triangle's depth lands in the buffer at 0.5 after a draw that writes depth.
  BindAndClear(target_, dsv.get());
  // Only depth is cleared, so the stencil bits may still hold 7 from before; the mask below drops
  // them.
  context_->ClearDepthStencilView(dsv.get(), GpuClear::Depth, 1.0f, 0);
  DrawTriangles(half);
  const std::uint32_t drawn = Texel(ReadBack(depthTexture.get()), kSize, 30, 30);
  // With GL's default clip range of -1 to 1, z = 0.5 would be stored as 0.5 * 0.5 + 0.5 = 0.75.
  EXPECT_NEAR(double(drawn & 0xFFFFFF) / 0xFFFFFF, 0.5, 1e-6);
}

// Source alpha is 128 / 255, about 0.502, so red becomes 255 * 0.502 = 128 and the blue underneath
// keeps 255 * 0.498 = 127.
TEST_F(GpuGlDraw, BlendStateMixesWithTheTarget) {
  const float blue[4] = {0, 0, 1, 1};
  context_->ClearRenderTargetView(target_.view.get(), blue);
  GpuBlendDesc desc;
  desc.renderTarget[0].blendEnable = true;
  desc.renderTarget[0].srcBlend = GpuBlend::SrcAlpha;
  desc.renderTarget[0].destBlend = GpuBlend::InvSrcAlpha;
  // Alpha is left out of the mask, so the 255 written by the clear must survive the draw.
  desc.renderTarget[0].renderTargetWriteMask = GpuColorWrite::Red | GpuColorWrite::Green | GpuColorWrite::Blue;
  auto blend = device_->CreateBlendState(desc);
  ASSERT_NE(blend, nullptr);
  context_->OMSetBlendState(blend.get(), nullptr, 0xFFFFFFFF);
  std::vector<Vertex> translucent = kFullScreen;
  for (Vertex& v : translucent) v.bgra = 0x80FF0000;  // red, alpha 128
  DrawTriangles(translucent);
  const std::uint32_t texel = At(10, 10);
  EXPECT_NEAR(int(texel & 0xFF), 128, 2);
  EXPECT_EQ((texel >> 8) & 0xFF, 0u);
  EXPECT_NEAR(int((texel >> 16) & 0xFF), 127, 2);
  EXPECT_EQ(texel >> 24, 255u) << "alpha was masked off";

  // Back to the null state: the colour replaces what is there.
  context_->OMSetBlendState(nullptr, nullptr, 0xFFFFFFFF);
  DrawTriangles(translucent);
  // With the null state there is no mixing and no mask, so the vertex alpha of 128 is written as
  // well.
  EXPECT_EQ(At(10, 10), Rgba(255, 0, 0, 128));
}

// A row vector times the matrix adds the fourth row to the position. If the rows were read as
// columns, the two 0.5 values would go into w instead and the triangle would stay round the
// origin.
TEST_F(GpuGlDraw, RowMajorConstantsPlaceTheTriangleWhereRowVectorsPutIt) {
  const char* vs = R"(#version 450
layout(location = 0) in vec3 inPosition;
layout(location = 1) in vec4 inColour;
layout(location = 0) out vec4 colour;
layout(std140, binding = 1, row_major) uniform VSConst { mat4 gWorld; };
void main() {
  gl_Position = vec4(inPosition, 1.0) * gWorld;
  colour = inColour;
}
)";
  // The inputs are the same as those of kColourVs, so layout_ from SetUp still fits this shader.
  const auto blob = Blob(GpuShaderStage::Vertex, vs, kColourInputs);
  // DrawTriangles binds vs_, so replacing the member is enough to draw with the new shader.
  vs_ = VertexShader(blob);
  ASSERT_NE(vs_, nullptr);
  // Row vectors: the translation (0.5, 0.5) is the fourth row, stored row after row.
  const float world[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0.5f, 0.5f, 0, 1};
  GpuBufferDesc desc;
  desc.byteWidth = sizeof world;
  desc.bindFlags = GpuBind::ConstantBuffer;
  // Mapping with WriteDiscard needs a dynamic buffer that the CPU may write.
  desc.usage = GpuUsage::Dynamic;
  desc.cpuAccessFlags = GpuCpuAccess::Write;
  auto constants = device_->CreateBuffer(desc, nullptr);
  ASSERT_NE(constants, nullptr);
  GpuMappedSubresource mapped;
  ASSERT_EQ(context_->Map(constants.get(), 0, GpuMap::WriteDiscard, 0, mapped), GpuResult::Ok);
  std::memcpy(mapped.data, world, sizeof world);
  context_->Unmap(constants.get(), 0);
  GpuBuffer* slot1 = constants.get();
  // Start slot 1, one buffer: this has to match binding = 1 in the shader's uniform block.
  context_->SetConstantBuffers(GpuShaderStage::Vertex, 1, 1, &slot1);

  // A small triangle round the origin moves into the top-right quadrant.
  DrawTriangles({{-0.2f, -0.2f, 0, kRedBgra}, {0, 0.2f, 0, kRedBgra}, {0.2f, -0.2f, 0, kRedBgra}});
  const auto bytes = ReadBack(target_.texture.get());
  // The origin moves to (0.5, 0.5), which is column 48 and row 16. Texel (48, 17) lies just below
  // that point, and (32, 33) below just the same way at the old place, so one must be red and the
  // other black.
  EXPECT_EQ(Texel(bytes, kSize, 48, 17), kRed);
  EXPECT_EQ(Texel(bytes, kSize, 32, 33), kBlack);
}

// Follows the usual way of streaming vertices: discard once, then append behind data that earlier
// draws may still be reading.
TEST_F(GpuGlDraw, DynamicBufferKeepsEarlierDataUnderNoOverwrite) {
  GpuBufferDesc desc;
  // Room for six vertices of 16 bytes, two triangles.
  desc.byteWidth = 16 * 6;
  desc.bindFlags = GpuBind::VertexBuffer;
  desc.usage = GpuUsage::Dynamic;
  desc.cpuAccessFlags = GpuCpuAccess::Write;
  auto buffer = device_->CreateBuffer(desc, nullptr);
  ASSERT_NE(buffer, nullptr);
  // Left half first, then the right half appended after it.
  const auto left = Pack({{-1, -1, 0, kRedBgra}, {-1, 1, 0, kRedBgra}, {-0.05f, -1, 0, kRedBgra}});
  const auto right = Pack({{0.05f, -1, 0, 0xFF00FF00}, {1, 1, 0, 0xFF00FF00}, {1, -1, 0, 0xFF00FF00}});
  GpuMappedSubresource mapped;
  ASSERT_EQ(context_->Map(buffer.get(), 0, GpuMap::WriteDiscard, 0, mapped), GpuResult::Ok);
  // Fills bytes 0 to 47 only; the rest stays undefined until the second Map.
  std::memcpy(mapped.data, left.data(), left.size());
  context_->Unmap(buffer.get(), 0);
  GpuBuffer* raw = buffer.get();
  const std::uint32_t stride = 16, offset = 0;
  // Bound by hand, since DrawTriangles would make a buffer of its own. The binding has to stay
  // valid across the second Map, as nothing is bound again before the second draw.
  context_->IASetVertexBuffers(0, 1, &raw, &stride, &offset);
  context_->IASetInputLayout(layout_.get());
  context_->IASetPrimitiveTopology(GpuTopology::TriangleList);
  context_->VSSetShader(vs_.get());
  context_->PSSetShader(ps_.get());
  context_->Draw(3, 0);
  ASSERT_EQ(context_->Map(buffer.get(), 0, GpuMap::WriteNoOverwrite, 0, mapped), GpuResult::Ok);
  // WriteNoOverwrite promises to leave alone what earlier draws use, so the new vertices go in
  // from byte 48.
  std::memcpy(static_cast<std::uint8_t*>(mapped.data) + left.size(), right.data(), right.size());
  context_->Unmap(buffer.get(), 0);
  // Starts at vertex 3, which is byte 3 * 16 = 48, where the second triangle was written.
  context_->Draw(3, 3);
  const auto bytes = ReadBack(target_.texture.get());
  EXPECT_EQ(Texel(bytes, kSize, 2, 60), kRed);
  EXPECT_EQ(Texel(bytes, kSize, 62, 60), Rgba(0, 255, 0));
  // A default buffer cannot be mapped.
  EXPECT_EQ(context_->Map(buffers_.empty() ? nullptr : buffers_[0].get(), 0, GpuMap::WriteDiscard, 0, mapped),
            GpuResult::Failed);
}

// Each instance shifts the quad right by half a unit per column, so column n fills texel columns
// 16n to 16n + 15 of the 64.
TEST_F(GpuGlDraw, InstancesReadTheirOwnUintAttribute) {
  const char* vs = R"(#version 450
layout(location = 0) in vec3 inPosition;
layout(location = 1) in uint inColumn;
layout(location = 0) out vec4 colour;
void main() {
  gl_Position = vec4(inPosition.x + 0.5 * float(inColumn), inPosition.yz, 1.0);
  colour = vec4(1.0, 0.0, 0.0, 1.0);
}
)";
  const auto blob = Blob(GpuShaderStage::Vertex, vs,
                         {{"POSITION", 0, 0, GpuScalarType::Float, 3}, {"TEXCOORD", 2, 1, GpuScalarType::Uint, 1}});
  auto shader = VertexShader(blob);
  // COLOR is not read by this shader but takes its place in the vertex: appended after the 12-byte
  // position, it ends at the stride of 16. TEXCOORD 2 comes from slot 1 and advances once per
  // instance.
  const GpuInputElementDesc elements[] = {
      {"POSITION", 0, GpuFormat::R32G32B32_Float, 0, 0, GpuInputClass::PerVertex, 0},
      {"COLOR", 0, GpuFormat::B8G8R8A8_Unorm, 0, kGpuAppendAlignedElement, GpuInputClass::PerVertex, 0},
      {"TEXCOORD", 2, GpuFormat::R32_Uint, 1, 0, GpuInputClass::PerInstance, 1},
  };
  auto layout = device_->CreateInputLayout(elements, 3, blob.data(), blob.size());
  ASSERT_NE(layout, nullptr);
  // The same layout without the instance element lacks an input the shader reads.
  EXPECT_EQ(device_->CreateInputLayout(elements, 2, blob.data(), blob.size()), nullptr);

  // A quad in the leftmost quarter column (x from -1 to -0.5), indexed, two triangles.
  const auto vertices = Pack({{-1, 1, 0, 0}, {-0.5f, 1, 0, 0}, {-1, -1, 0, 0}, {-0.5f, -1, 0, 0}});
  const std::uint16_t indices[] = {0, 1, 2, 2, 1, 3};
  // Column 1 is left out on purpose of the values, so the instance number and the column differ
  // from the second instance on, and using one for the other shows.
  const std::uint32_t columns[] = {0, 2, 3};
  GpuBufferDesc desc;
  desc.bindFlags = GpuBind::VertexBuffer;
  desc.byteWidth = static_cast<std::uint32_t>(vertices.size());
  GpuSubresourceData data{vertices.data(), 0, 0};
  auto vertexBuffer = device_->CreateBuffer(desc, &data);
  // One descriptor serves all three buffers; each creation changes only the fields that differ.
  desc.byteWidth = sizeof columns;
  data.data = columns;
  auto instanceBuffer = device_->CreateBuffer(desc, &data);
  desc.bindFlags = GpuBind::IndexBuffer;
  desc.byteWidth = sizeof indices;
  data.data = indices;
  auto indexBuffer = device_->CreateBuffer(desc, &data);
  GpuBuffer* buffers[] = {vertexBuffer.get(), instanceBuffer.get()};
  const std::uint32_t strides[] = {16, 4}, offsets[] = {0, 0};
  context_->IASetVertexBuffers(0, 2, buffers, strides, offsets);
  context_->IASetIndexBuffer(indexBuffer.get(), GpuFormat::R16_Uint, 0);
  context_->IASetInputLayout(layout.get());
  context_->IASetPrimitiveTopology(GpuTopology::TriangleList);
  context_->VSSetShader(shader.get());
  context_->PSSetShader(ps_.get());
  // With culling off, the winding of the quad has no part in the result.
  auto cullNone = device_->CreateRasterizerState(GpuRasterizerDesc{GpuFill::Solid, GpuCull::None});
  context_->RSSetState(cullNone.get());

  // Instances 1 and 2 (columns 2 and 3) only.
  context_->DrawIndexedInstanced(6, 2, 0, 0, 1);
  auto bytes = ReadBack(target_.texture.get());
  // The four samples are one in each column, at 8, 24, 40 and 56. Columns 0 and 1 must stay black,
  // since instance 0 is not drawn and no instance names column 1.
  EXPECT_EQ(Texel(bytes, kSize, 8, 32), kBlack);
  EXPECT_EQ(Texel(bytes, kSize, 24, 32), kBlack);
  EXPECT_EQ(Texel(bytes, kSize, 40, 32), kRed);
  EXPECT_EQ(Texel(bytes, kSize, 56, 32), kRed);

  // All three, unindexed as a strip.
  BindAndClear(target_);
  context_->IASetPrimitiveTopology(GpuTopology::TriangleStrip);
  // The four vertices are already in strip order, so they give the same quad without indices.
  // Vertex buffers, layout and shaders are still bound from the first draw.
  context_->DrawInstanced(4, 3, 0, 0);
  bytes = ReadBack(target_.texture.get());
  EXPECT_EQ(Texel(bytes, kSize, 8, 32), kRed);
  EXPECT_EQ(Texel(bytes, kSize, 24, 32), kBlack);
  EXPECT_EQ(Texel(bytes, kSize, 40, 32), kRed);
}

TEST_F(GpuGlDraw, OcclusionTimestampAndEventQueriesAnswer) {
  GpuQueryDesc desc;
  desc.query = GpuQueryType::Occlusion;
  auto occlusion = device_->CreateQuery(desc);
  desc.query = GpuQueryType::Timestamp;
  auto start = device_->CreateQuery(desc);
  auto end = device_->CreateQuery(desc);
  desc.query = GpuQueryType::TimestampDisjoint;
  auto disjoint = device_->CreateQuery(desc);
  desc.query = GpuQueryType::Event;
  auto event = device_->CreateQuery(desc);
  ASSERT_TRUE(occlusion && start && end && disjoint && event);

  std::uint64_t value = 0;
  // A query that was never ended has no result to wait for, so this must be a failure and not
  // NotReady, which would keep a polling caller looping.
  EXPECT_EQ(context_->GetData(occlusion.get(), &value, 8, 0), GpuResult::Failed) << "never issued";

  // The disjoint query encloses both timestamps, since it tells whether they can be compared. A
  // timestamp has no Begin; End alone records the time.
  context_->Begin(disjoint.get());
  context_->End(start.get());
  context_->Begin(occlusion.get());
  // The top half: 64 x 32 samples.
  DrawTriangles(kTopHalf);
  context_->End(occlusion.get());
  context_->End(end.get());
  context_->End(disjoint.get());
  context_->End(event.get());

  auto wait = [this](GpuQuery* query, void* data, std::uint32_t size) {
    GpuResult result = GpuResult::NotReady;
    // The number of tries is bounded, so a query that never answers comes back as NotReady and
    // fails the assertion instead of hanging the test.
    for (int i = 0; i < 1000000 && result == GpuResult::NotReady; ++i) result = context_->GetData(query, data, size, 0);
    return result;
  };
  ASSERT_EQ(wait(occlusion.get(), &value, 8), GpuResult::Ok);
  // Exactly 2048: samples on the diagonal shared by the two triangles must be counted once.
  EXPECT_EQ(value, 64u * 32u);
  std::uint64_t t0 = 0, t1 = 0;
  ASSERT_EQ(wait(start.get(), &t0, 8), GpuResult::Ok);
  ASSERT_EQ(wait(end.get(), &t1, 8), GpuResult::Ok);
  // Equal times are accepted, as the clock may not advance over so short a draw.
  EXPECT_LE(t0, t1);
  GpuTimestampDisjointData frequency;
  ASSERT_EQ(wait(disjoint.get(), &frequency, sizeof frequency), GpuResult::Ok);
  // GL timestamps count nanoseconds, hence a thousand million ticks a second.
  EXPECT_EQ(frequency.frequency, 1000000000u);
  EXPECT_EQ(frequency.disjoint, 0u);
  std::uint32_t done = 0;
  ASSERT_EQ(wait(event.get(), &done, 4), GpuResult::Ok);
  EXPECT_EQ(done, 1u);
  // An event answers with four bytes, so asking for eight must fail even though the result is
  // ready.
  EXPECT_EQ(context_->GetData(event.get(), &value, 8, kGpuGetDataDoNotFlush), GpuResult::Failed) << "wrong size";
}
