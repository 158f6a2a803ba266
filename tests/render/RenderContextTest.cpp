/*
 * Checks the render context against a headless device that records the calls, uploads, draws and
 * bound state it receives. The fixture opens a frame, picks a technique and a pixel shader and
 * clears the records, so a test can set state, draw and then read what the device was given. Most
 * setters only note a wish that the flush at the next draw turns into binds, while stream sources,
 * render targets and texture clears reach the device straight away. Getters on the context show
 * the wished state and Bound() shows the device's, and many tests compare the two. The last tests
 * leave the fixture aside and exercise the state keys and the state cache directly.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#include "TorvaRendererTestFixture.h"
#include "foundation/MetricsCounter.h"
#include "foundation/MetricsTable.h"
#include "platform/HeadlessGpu.h"
#include "render/shaders/BuiltInShaders.h"
#include "render/device/DynamicBuffer.h"
#include "render/device/RenderContext.h"
#include "render/device/RenderStateCache.h"
#include "render/device/RenderTarget.h"
#include "render/shaders/ShaderConstants.h"

namespace GpuBlend = platform::GpuBlend;
namespace GpuComparison = platform::GpuComparison;
namespace GpuStencilOp = platform::GpuStencilOp;
namespace GpuTopology = platform::GpuTopology;
using platform::HeadlessObjectKind;
using platform::HeadlessUploadKind;

namespace {

// Leaves each test inside an open frame with a shader pair selected, so that Draw() produces a
// real draw without further setup. The helpers read the context and the device through the base
// fixture and keep no state of their own.
class RenderContextTest : public HeadlessRendererTest {
protected:
  // The order matters: the base fixture comes first, then the renderer, whose context is checked
  // before the frame starts. If the assertion fails, GoogleTest skips the test body, so no test
  // runs on a null context.
  void SetUp() override {
    HeadlessRendererTest::SetUp();
    MakeRenderer();
    ASSERT_NE(renderer_->GetContext(), nullptr);
    renderer_->BeginFrame(false);
    Context().SelectTechnique(kTechniqueOrthographic);
    Context().SelectPixelShader(kPixelShaderBasicNoTexture);
    // Comes last, so the calls made by the frame start and the selections above do not mix with
    // those a test looks at.
    Device().ClearRecords();
  }

  RenderContext& Context() { return *renderer_->GetContext(); }
  const platform::HeadlessBoundState& Bound() { return Device().GetBoundState(); }
  std::uint32_t Created(HeadlessObjectKind kind) { return Device().GetStats().Created(kind); }

  // Three 28-byte "Orthographic" vertices from caller memory.
  void Draw() {
    // The contents stay zero because the tests look at counts, strides and bindings, not at what
    // the vertices would show.
    const std::array<std::uint8_t, 3 * 28> vertices{};
    Context().DrawPrimitiveUP(GpuTopology::TriangleList, 3, vertices.data(), 28);
  }

  // Float4 register of a constant buffer's CPU copy.
  std::array<float, 4> Register(int buffer, int index) {
    std::array<float, 4> out;
    // A register is four floats, 16 bytes, so register 36 starts at byte 576. The copy fills the
    // whole result, which is why it needs no initial value. The index is not checked, so it must
    // lie inside the buffer.
    std::memcpy(out.data(), Context().GetConstantBuffer(buffer).data.data() + index * 16, 16);
    return out;
  }

  std::size_t Updates(int buffer) {
    // Counts only uploads that replace contents through UpdateSubresource. A dynamic buffer is
    // written by a map instead and does not show up in this count.
    return Device().CountUploads(Context().GetConstantBuffer(buffer).buffer.get(), HeadlessUploadKind::UpdateSubresource);
  }
};

}  // namespace

// Walks the shader tables and the context's buffers with the same index, so the two must stay in
// the same order.
TEST_F(RenderContextTest, ConstructionMakesTheEightConstantBuffers) {
  const auto tables = GetShaderConstantBuffers();
  for (int i = 0; i < kConstantBufferCount; ++i) {
    const ConstantBuffer& cb = Context().GetConstantBuffer(i);
    SCOPED_TRACE(cb.name);
    EXPECT_EQ(cb.name, tables[i].name);
    // Fatal, unlike the checks around it, because the following lines read through the pointer.
    ASSERT_NE(cb.buffer, nullptr);
    const platform::GpuBufferDesc& desc = cb.buffer->GetDesc();
    EXPECT_EQ(desc.byteWidth, tables[i].byteSize);
    EXPECT_EQ(desc.bindFlags, platform::GpuBind::ConstantBuffer);
    EXPECT_EQ(desc.usage, tables[i].dynamic ? platform::GpuUsage::Dynamic : platform::GpuUsage::Default);
    // BeginFrame bound each buffer to its stage slot.
    EXPECT_EQ(Bound().Stage(cb.stage).constantBuffers[cb.slot], cb.buffer.get());
  }
}

TEST_F(RenderContextTest, ResetStateRestoresTheDefaults) {
  RenderContext& c = Context();
  // Moves a sample of the state away from its defaults first; otherwise a reset that did nothing
  // could pass.
  c.SetConstColor(0x80402010u);
  c.SetRenderState(RenderContext::kStateAlphaBlendEnable, 0);
  c.SetStencilPreset(1, 3);
  c.SetMirror(true);
  c.SetSamplerState(4, RenderContext::kSamplerAddressU, platform::GpuTextureAddress::Clamp);
  c.SetTextureView(2, renderer_->GetSceneTarget()->GetColorShaderView());
  // Sends the changes to the device, so that slot 2 really holds the texture and the null found
  // there after the reset means it was unbound.
  Draw();
  c.ResetState();

  // This is the register SetConstColor writes, so the colour set above has to give way to opaque
  // white. No draw follows the reset: the registers are read from the CPU copy, which is already
  // up to date.
  EXPECT_EQ(Register(kVSConst, 36), (std::array<float, 4>{1, 1, 1, 1}));
  EXPECT_EQ(Register(kVSConst, 16), (std::array<float, 4>{0, 0, 0, 16}));
  EXPECT_EQ(Register(kVSConst, 17), (std::array<float, 4>{0, 0, 0, 16}));
  EXPECT_EQ(Register(kPSConst, 38), (std::array<float, 4>{1, 1, 1, 1}));
  EXPECT_EQ(Register(kPSConst, 41), (std::array<float, 4>{0, 0, 0, 0}));
  EXPECT_EQ(Register(kPSConst, 42), (std::array<float, 4>{20, 20, 20, 20}));
  EXPECT_FALSE(c.GetMirror());
  EXPECT_EQ(c.GetCullMode(), 3);
  EXPECT_EQ(c.GetFillMode(), 3);
  // The reset also drops the technique and pixel shader that SetUp selected. Code that draws after
  // a reset has to select them again.
  EXPECT_EQ(c.GetTechnique(), RenderContext::kNoTechnique);
  EXPECT_EQ(c.GetPixelShader(), RenderContext::kNoShader);
  EXPECT_EQ(c.GetBoundGeometryShader(), RenderContext::kNoShader);
  EXPECT_EQ(c.GetBoundView(2), nullptr);
  // The unbinding is visible without a draw, so the reset clears texture slots on the device
  // itself and not only in the context's pending state.
  EXPECT_EQ(Bound().Stage(platform::GpuShaderStage::Pixel).shaderResources[2], nullptr);
  for (bool on : c.mapEnabled) EXPECT_TRUE(on);

  const platform::GpuDepthStencilDesc& depth = c.GetDepthStencilDesc();
  EXPECT_TRUE(depth.depthEnable);
  EXPECT_EQ(depth.depthFunc, GpuComparison::LessEqual);
  EXPECT_FALSE(depth.stencilEnable);
  EXPECT_EQ(depth.frontFace.stencilPassOp, GpuStencilOp::Keep);
  EXPECT_EQ(depth.backFace.stencilFunc, GpuComparison::Always);
  EXPECT_EQ(c.GetStencilRef(), 0u);
  // Looks at target 7 instead of target 0, so the defaults have to reach past the first entry.
  const platform::GpuRenderTargetBlendDesc& blend = c.GetBlendDesc().renderTarget[7];
  EXPECT_TRUE(blend.blendEnable);
  EXPECT_EQ(blend.srcBlend, GpuBlend::SrcAlpha);
  EXPECT_EQ(blend.destBlendAlpha, GpuBlend::InvSrcAlpha);
  // The table of raw state values has to be reset along with the descriptions, or a getter would
  // report values no longer in force. States 19 and 20 steer the source and destination blend
  // factors, as the blend code test below shows.
  EXPECT_EQ(c.GetRenderState(19), 5u);
  EXPECT_EQ(c.GetRenderState(20), 6u);
  EXPECT_EQ(c.GetRenderState(27), 1u);
  EXPECT_EQ(c.GetRenderState(168), 15u);
  const platform::GpuSamplerDesc& sampler = c.GetSamplerSlot(4).desc;
  EXPECT_EQ(sampler.addressU, platform::GpuTextureAddress::Wrap);
  EXPECT_EQ(sampler.maxAnisotropy, 1u);
  EXPECT_EQ(sampler.borderColor[3], 0.0f);
}

// Object identity is the measure here: equal descriptions must give the same pointer back, and the
// device's creation counts must grow only for descriptions not met before.
TEST_F(RenderContextTest, StateObjectsAreMadeOncePerDescription) {
  RenderContext& c = Context();
  RenderStateCache& cache = renderer_->GetStateCache();
  // Makes the objects for the frame's default state, so that the two counts taken next already
  // include them.
  Draw();
  const std::uint32_t blendBefore = Created(HeadlessObjectKind::BlendState);
  const std::uint32_t depthBefore = Created(HeadlessObjectKind::DepthStencilState);

  c.SetRenderState(RenderContext::kStateZFunc, GpuComparison::Greater);
  Draw();
  // Repeating the value must neither change the description nor create an object, so the count
  // below grows by one for the two draws together.
  c.SetRenderState(RenderContext::kStateZFunc, GpuComparison::Greater);
  Draw();
  EXPECT_EQ(Created(HeadlessObjectKind::DepthStencilState), depthBefore + 1);

  c.SetRenderState(RenderContext::kStateAlphaBlendEnable, 0);
  Draw();
  // Remembers the object used while blending is off, to recognise it when the same description
  // comes round again.
  platform::GpuBlendState* off = Bound().blendState;
  c.SetRenderState(RenderContext::kStateAlphaBlendEnable, 1);
  Draw();
  platform::GpuBlendState* on = Bound().blendState;
  c.SetRenderState(RenderContext::kStateAlphaBlendEnable, 0);
  Draw();
  EXPECT_EQ(Bound().blendState, off);
  c.SetRenderState(RenderContext::kStateAlphaBlendEnable, 1);
  Draw();
  EXPECT_EQ(Bound().blendState, on);
  EXPECT_NE(on, off);
  // "on" is the frame's default description, made before; only "off" is new.
  EXPECT_EQ(Created(HeadlessObjectKind::BlendState), blendBefore + 1);
  // The cache's count and the device's agree, so the device made no blend object that the cache
  // does not know of.
  EXPECT_EQ(cache.GetBlendStateCount(), Created(HeadlessObjectKind::BlendState));
}

TEST_F(RenderContextTest, UnchangedConstantsAreNotUploadedAgain) {
  RenderContext& c = Context();
  Draw();  // uploads what the frame start wrote
  const std::size_t vsBefore = Updates(kVSConst);
  const std::size_t psBefore = Updates(kPSConst);
  const float value[4] = {1, 2, 3, 4};
  // Changes one register, which is enough to send the buffer up once at the next draw. The vertex
  // and pixel buffers are tracked apart: the pixel count must not move.
  c.SetShaderConstants(kVSConst, 19, value, 1);
  Draw();
  EXPECT_EQ(Updates(kVSConst), vsBefore + 1);
  // Writes the same four floats again. The write has to be compared with the CPU copy, since
  // marking the buffer as changed on each call would cost an upload at the next draw.
  c.SetShaderConstants(kVSConst, 19, value, 1);
  c.SetConstColor(0xFFFFFFFFu);  // the value it already has
  Draw();
  EXPECT_EQ(Updates(kVSConst), vsBefore + 1);
  EXPECT_EQ(Updates(kPSConst), psBefore);

  // The whole CPU copy goes up, read back from the device's copy.
  const std::span<std::uint8_t> gpu = platform::HeadlessGpuBytes(c.GetConstantBuffer(kVSConst).buffer.get());
  // 3808 bytes are 238 registers of 16 bytes, so 237 is the last valid index, the limit the range
  // test below relies on. Fatal, because the copy that follows reads at byte 304.
  ASSERT_EQ(gpu.size(), 3808u);
  float stored[4];
  std::memcpy(stored, gpu.data() + 19 * 16, 16);
  EXPECT_EQ(stored[3], 4.0f);

  // Dynamic buffers are written by a discard map.
  c.SetShaderConstants(kPSLightsConst, 511, value, 1);
  Draw();
  const platform::GpuBuffer* lights = c.GetConstantBuffer(kPSLightsConst).buffer.get();
  // A count of one also shows that the earlier draws in this test did not map this buffer.
  EXPECT_EQ(Device().CountUploads(lights, HeadlessUploadKind::Map), 1u);
  // The last upload record is the unmap, so the buffer is not left mapped when the draw goes out.
  EXPECT_EQ(Device().GetUploads().back().kind, HeadlessUploadKind::Unmap);
}

// A range is taken whole or not at all. Starting at register 237 of 238, a count of 1 fits, but a
// count of 2 would end at 239 and must not write even the part that fits.
TEST_F(RenderContextTest, ConstantRangesOutsideTheBufferChangeNothing) {
  RenderContext& c = Context();
  Draw();
  // Eight floats cover two registers, the largest count in the table, so a wrongly accepted range
  // would still read inside this array.
  const float values[8] = {9, 9, 9, 9, 9, 9, 9, 9};
  // Covers the last valid register, the first one past it, negative starts, a count of zero and
  // buffer indices on both sides of the range. The case starting at 0x7FFFFFFF with a count of 2
  // would overflow if the end were computed as a plain int sum. The accepted cases each write a
  // different buffer, so none finds its values already there and looks like a refusal.
  struct Case {
    int buffer;
    int first;
    int count;
    bool accepted;
  } cases[] = {
      {kVSConst, 237, 1, true},          {kVSConst, 237, 2, false}, {kVSConst, 238, 1, false},
      {kVSConst, -1, 1, false},          {kVSConst, 0, 0, false},   {kPSGaussianConst, 96, 1, true},
      {kPSGaussianConst, 97, 1, false},  {kConstantBufferCount, 0, 1, false}, {-1, 0, 1, false},
      {kVSBoneConst, 4094, 1, true},     {kVSBoneConst, 0x7FFFFFFF, 2, false},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << k.buffer << " " << k.first << " " << k.count);
    // All buffers are copied, not just the one addressed, so a refused range that spills into
    // another buffer is noticed too.
    std::vector<std::vector<std::uint8_t>> before;
    for (int i = 0; i < kConstantBufferCount; ++i) before.push_back(c.GetConstantBuffer(i).data);
    c.SetShaderConstants(k.buffer, k.first, values, k.count);
    bool changed = false;
    for (int i = 0; i < kConstantBufferCount; ++i) changed |= before[i] != c.GetConstantBuffer(i).data;
    EXPECT_EQ(changed, k.accepted);
  }
}

TEST_F(RenderContextTest, ConstColorAndAlphaTestRegisters) {
  RenderContext& c = Context();
  // The colour is packed as alpha, red, green, blue from the top byte down, while the register
  // holds red first. 0x80FF0033 becomes red 1, green 0, blue 51/255 = 0.2 and alpha 128/255, about
  // 0.5. The setter returns the colour it replaces, so a caller can put it back.
  const std::array<float, 4> previous = c.SetConstColor(0x80FF0033u);
  EXPECT_EQ(previous, (std::array<float, 4>{1, 1, 1, 1}));
  EXPECT_EQ(Register(kVSConst, 36), (std::array<float, 4>{1.0f, 0.0f, 0x33 / 255.0f, 0x80 / 255.0f}));

  c.SetRenderState(RenderContext::kStateAlphaTestEnable, 1);
  c.SetRenderState(RenderContext::kStateAlphaRef, 128);
  const std::array<float, 4> alphaTest = Register(kPSConst, 34);
  std::int32_t enabled = 0;
  // The first component holds an integer in a float's place, so its bits are copied. Read as a
  // float, the integer 1 would be a tiny number close to zero.
  std::memcpy(&enabled, &alphaTest[0], 4);
  EXPECT_EQ(enabled, 1);
  // The reference is stored as given, on the 0 to 255 scale, and not divided down like the colour.
  EXPECT_EQ(alphaTest[1], 128.0f);
  EXPECT_EQ(alphaTest[2], 0.0f);

  // The features live in a plain array that the draw copies into the constant buffer. Whoever
  // writes the array also raises featuresDirty, and the flush lowers it again once the values are
  // in the registers.
  c.features[0] = 1;
  c.features[6] = 64;
  c.featuresDirty = true;
  Draw();
  std::int32_t features[8];
  // Eight 4-byte integers fill registers 49 and 50, so features[6] is the third component of
  // register 50.
  std::memcpy(features, c.GetConstantBuffer(kPSConst).data.data() + 49 * 16, sizeof(features));
  EXPECT_EQ(features[0], 1);
  EXPECT_EQ(features[6], 64);
  EXPECT_FALSE(c.featuresDirty);
}

TEST_F(RenderContextTest, BlendCodesPickTheFactorForColourOrAlpha) {
  // Each row sets one state and lists the four factors expected afterwards. A plain factor
  // replaces only the colour side. Codes 4096 and 4097 put the blend factor or its inverse on the
  // alpha side, and 4098 and 4099 do the same on the colour side. For example, state 19 with 4097
  // leaves the colour source at SrcAlpha and turns the alpha source into InvBlendFactor. The
  // neighbours 4095 and 5000 match no code and leave the factors alone.
  struct Case {
    std::uint32_t state;
    std::uint32_t value;
    std::uint32_t src, dest, srcAlpha, destAlpha;
  } cases[] = {
      {19, GpuBlend::One, GpuBlend::One, GpuBlend::InvSrcAlpha, GpuBlend::SrcAlpha, GpuBlend::InvSrcAlpha},
      {19, 4096, GpuBlend::SrcAlpha, GpuBlend::InvSrcAlpha, GpuBlend::BlendFactor, GpuBlend::InvSrcAlpha},
      {19, 4097, GpuBlend::SrcAlpha, GpuBlend::InvSrcAlpha, GpuBlend::InvBlendFactor, GpuBlend::InvSrcAlpha},
      {19, 4098, GpuBlend::BlendFactor, GpuBlend::InvSrcAlpha, GpuBlend::SrcAlpha, GpuBlend::InvSrcAlpha},
      {19, 4099, GpuBlend::InvBlendFactor, GpuBlend::InvSrcAlpha, GpuBlend::SrcAlpha, GpuBlend::InvSrcAlpha},
      {19, 4095, GpuBlend::SrcAlpha, GpuBlend::InvSrcAlpha, GpuBlend::SrcAlpha, GpuBlend::InvSrcAlpha},
      {19, 5000, GpuBlend::SrcAlpha, GpuBlend::InvSrcAlpha, GpuBlend::SrcAlpha, GpuBlend::InvSrcAlpha},
      {20, GpuBlend::Zero, GpuBlend::SrcAlpha, GpuBlend::Zero, GpuBlend::SrcAlpha, GpuBlend::InvSrcAlpha},
      {20, 4096, GpuBlend::SrcAlpha, GpuBlend::InvSrcAlpha, GpuBlend::SrcAlpha, GpuBlend::BlendFactor},
      {20, 4097, GpuBlend::SrcAlpha, GpuBlend::InvSrcAlpha, GpuBlend::SrcAlpha, GpuBlend::InvBlendFactor},
      {20, 4098, GpuBlend::SrcAlpha, GpuBlend::BlendFactor, GpuBlend::SrcAlpha, GpuBlend::InvSrcAlpha},
      {20, 4099, GpuBlend::SrcAlpha, GpuBlend::InvBlendFactor, GpuBlend::SrcAlpha, GpuBlend::InvSrcAlpha},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << k.state << " = " << k.value);
    // A row changes at most one of the four factors, so without going back to the defaults the
    // factor from the previous row would still be in place.
    Context().ResetBlendStates();
    Context().SetRenderState(k.state, k.value);
    // The raw value is recorded even when it is a code that changes no factor.
    EXPECT_EQ(Context().GetRenderState(k.state), k.value);
    Draw();
    ASSERT_NE(Bound().blendState, nullptr);
    const platform::GpuRenderTargetBlendDesc& rt = Bound().blendState->GetDesc().renderTarget[0];
    EXPECT_EQ(rt.srcBlend, k.src);
    EXPECT_EQ(rt.destBlend, k.dest);
    EXPECT_EQ(rt.srcBlendAlpha, k.srcAlpha);
    EXPECT_EQ(rt.destBlendAlpha, k.destAlpha);
  }
}

// Sets many states before a single draw, then checks that each one ended up in the right field of
// the bound objects or in the arguments bound with them.
TEST_F(RenderContextTest, RenderStateTable) {
  RenderContext& c = Context();
  c.SetRenderState(RenderContext::kStateZWriteEnable, 0);
  c.SetRenderState(RenderContext::kStateZFunc, GpuComparison::Always);
  c.SetRenderState(RenderContext::kStateStencilEnable, 1);
  c.SetRenderState(RenderContext::kStateStencilFail, GpuStencilOp::Zero);
  c.SetRenderState(RenderContext::kStateStencilZFail, GpuStencilOp::Incr);
  c.SetRenderState(RenderContext::kStateStencilPass, GpuStencilOp::Replace);
  c.SetRenderState(RenderContext::kStateStencilFunc, GpuComparison::Equal);
  c.SetRenderState(RenderContext::kStateStencilRef, 7);
  // Only the low bits reach the write mask: 0x105 arrives as 0x05.
  c.SetRenderState(RenderContext::kStateColorWriteEnable, 0x105);
  // Packed like the constant colour: alpha 0, red 255, green 128 and blue 0, which the checks
  // below expect as 1, 128/255, 0 and 0 in red, green, blue, alpha order.
  c.SetRenderState(RenderContext::kStateBlendFactor, 0x00FF8000u);
  c.SetRenderState(RenderContext::kStateFillMode, 2);
  c.SetRenderState(28, 1);   // fog enable: recorded only
  c.SetRenderState(211, 5);  // past the table: ignored
  Draw();

  ASSERT_NE(Bound().depthStencilState, nullptr);
  const platform::GpuDepthStencilDesc& depth = Bound().depthStencilState->GetDesc();
  EXPECT_EQ(depth.depthWriteMask, platform::GpuDepthWrite::Zero);
  EXPECT_EQ(depth.depthFunc, GpuComparison::Always);
  EXPECT_TRUE(depth.stencilEnable);
  // There is one set of stencil states but two faces in the description, so each value has to be
  // written to both.
  for (const platform::GpuDepthStencilOpDesc* face : {&depth.frontFace, &depth.backFace}) {
    EXPECT_EQ(face->stencilFailOp, GpuStencilOp::Zero);
    EXPECT_EQ(face->stencilDepthFailOp, GpuStencilOp::Incr);
    EXPECT_EQ(face->stencilPassOp, GpuStencilOp::Replace);
    EXPECT_EQ(face->stencilFunc, GpuComparison::Equal);
  }
  EXPECT_EQ(Bound().stencilRef, 7u);
  ASSERT_NE(Bound().blendState, nullptr);
  EXPECT_EQ(Bound().blendState->GetDesc().renderTarget[0].renderTargetWriteMask, 0x05);
  EXPECT_FLOAT_EQ(Bound().blendFactor[0], 1.0f);
  EXPECT_FLOAT_EQ(Bound().blendFactor[1], 128.0f / 255.0f);
  EXPECT_FLOAT_EQ(Bound().blendFactor[2], 0.0f);
  EXPECT_FLOAT_EQ(Bound().blendFactor[3], 0.0f);
  EXPECT_EQ(Bound().rasterizerState->GetDesc().fillMode, platform::GpuFill::Wireframe);
  EXPECT_EQ(c.GetRenderState(28), 1u);
  // Reading past the table gives 0, so the ignored write can't be seen from outside.
  EXPECT_EQ(c.GetRenderState(211), 0u);

  // A state that changes nothing binds nothing new.
  const std::size_t calls = Device().GetCalls().size();
  c.SetRenderState(RenderContext::kStateStencilRef, 7);
  c.SetRenderState(RenderContext::kStateStencilEnable, 1);
  c.SetRenderState(29, 1);
  Draw();
  // Starts at the number of calls made before the repeats, so the binds of the first draw do not
  // count. Other calls may appear, since the draw itself has to be recorded.
  for (std::size_t i = calls; i < Device().GetCalls().size(); ++i) {
    EXPECT_NE(Device().GetCalls()[i], platform::HeadlessCall::OMSetDepthStencilState);
    EXPECT_NE(Device().GetCalls()[i], platform::HeadlessCall::OMSetBlendState);
  }
}

// Binding has to depend on whether the state at the draw differs from what is bound, and not on
// whether a setter was called in between.
TEST_F(RenderContextTest, StatesThatEndAsTheyWereBindNothingAtTheNextDraw) {
  using Call = platform::HeadlessCall;
  RenderContext& c = Context();
  // One row for each state under test. The value in current must equal the frame's default, since
  // the first step expects that setting it binds nothing. Each row ends back at that value, so the
  // next one starts from the same state.
  struct Case {
    const char* name;
    std::uint32_t state;
    std::uint32_t current;  // the frame's default
    std::uint32_t other;
    Call bind;
  };
  // The stencil reference and the blend factor are passed along with the bind and are not part of
  // the state object. They therefore expect the same calls as the other rows, although the object
  // stays the same.
  const Case cases[] = {
      {"z write", RenderContext::kStateZWriteEnable, 1, 0, Call::OMSetDepthStencilState},
      {"z func", RenderContext::kStateZFunc, GpuComparison::LessEqual, GpuComparison::Always,
       Call::OMSetDepthStencilState},
      {"stencil fail", RenderContext::kStateStencilFail, GpuStencilOp::Keep, GpuStencilOp::Zero,
       Call::OMSetDepthStencilState},
      {"stencil func", RenderContext::kStateStencilFunc, GpuComparison::Always, GpuComparison::Equal,
       Call::OMSetDepthStencilState},
      {"stencil ref", RenderContext::kStateStencilRef, 0, 9, Call::OMSetDepthStencilState},
      {"blend enable", RenderContext::kStateAlphaBlendEnable, 1, 0, Call::OMSetBlendState},
      {"source blend", RenderContext::kStateSrcBlend, GpuBlend::SrcAlpha, GpuBlend::One, Call::OMSetBlendState},
      {"dest blend", RenderContext::kStateDestBlend, GpuBlend::InvSrcAlpha, GpuBlend::One, Call::OMSetBlendState},
      {"blend factor code", RenderContext::kStateDestBlend, GpuBlend::InvSrcAlpha, RenderContext::kBlendColorFactor,
       Call::OMSetBlendState},
      {"colour writes", RenderContext::kStateColorWriteEnable, 0xF, 0x5, Call::OMSetBlendState},
      {"blend factor", RenderContext::kStateBlendFactor, 0xFFFFFFFFu, 0x00FF8000u, Call::OMSetBlendState},
  };
  // Counts one kind of call from a remembered position to the end of the record. The list is
  // fetched anew each time, because it grows with every draw.
  const auto bindsAfter = [&](std::size_t from, Call call) {
    const std::vector<Call>& calls = Device().GetCalls();
    return std::count(calls.begin() + static_cast<std::ptrdiff_t>(from), calls.end(), call);
  };
  // Gets the frame's pending state bound once, so that the steps below count only what they cause
  // themselves.
  Draw();
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    // Set again to the value it has: nothing to bind.
    std::size_t from = Device().GetCalls().size();
    c.SetRenderState(k.state, k.current);
    Draw();
    EXPECT_EQ(bindsAfter(from, k.bind), 0);
    // Changed and changed back before the draw: the bound object is still right.
    from = Device().GetCalls().size();
    c.SetRenderState(k.state, k.other);
    c.SetRenderState(k.state, k.current);
    Draw();
    EXPECT_EQ(bindsAfter(from, k.bind), 0);
    // A real change binds once, and going back binds the first object again.
    platform::GpuDepthStencilState* depth = Bound().depthStencilState;
    // Both kinds of object are remembered in each row, so a depth row also shows that the blend
    // object is left as it was, and the other way round.
    platform::GpuBlendState* blend = Bound().blendState;
    from = Device().GetCalls().size();
    c.SetRenderState(k.state, k.other);
    Draw();
    EXPECT_EQ(bindsAfter(from, k.bind), 1);
    c.SetRenderState(k.state, k.current);
    Draw();
    // The total is two because the position was not moved on: one bind for the change and one for
    // the way back.
    EXPECT_EQ(bindsAfter(from, k.bind), 2);
    EXPECT_EQ(Bound().depthStencilState, depth);
    EXPECT_EQ(Bound().blendState, blend);
  }
  // A reset binds its defaults at the next draw even where they equal what is bound.
  const std::size_t from = Device().GetCalls().size();
  c.ResetDepthStencil();
  c.ResetBlendStates();
  Draw();
  // Exactly one bind of each kind, although all rows ended at the defaults. After a reset the
  // context must not assume that the device still holds what it last bound.
  EXPECT_EQ(bindsAfter(from, Call::OMSetDepthStencilState), 1);
  EXPECT_EQ(bindsAfter(from, Call::OMSetBlendState), 1);
}

// The matrices are public members written without a setter, so the getter has to find out by
// itself that either one changed. Each step touches one matrix and compares the product with a
// fresh multiplication.
TEST_F(RenderContextTest, ViewProjectionFollowsEitherMatrix) {
  RenderContext& c = Context();
  const auto expectProduct = [&](const char* step) {
    SCOPED_TRACE(step);
    Matrix4 expected;
    Matrix4::Multiply(c.viewMatrix, c.projectionMatrix, expected);
    const Matrix4& product = c.GetViewProjection();
    for (int r = 0; r < 4; ++r) {
      // Exact comparison of floats works here because both sides come from the same multiplication
      // of the same inputs.
      for (int k = 0; k < 4; ++k) EXPECT_EQ(product.m[r][k], expected.m[r][k]) << r << "," << k;
    }
  };
  c.viewMatrix = Matrix4{};
  c.projectionMatrix = Matrix4{};
  expectProduct("identity");
  c.viewMatrix.m[3][0] = 4.0f;
  expectProduct("view moved");
  c.projectionMatrix.m[0][0] = 2.0f;
  c.projectionMatrix.m[2][3] = 1.0f;
  expectProduct("projection changed");
  // Going back to an earlier value is a change as well. A product kept from the previous step
  // would still contain the moved view.
  c.viewMatrix.m[3][0] = 0.0f;
  expectProduct("view moved back");
  c.projectionMatrix = Matrix4{};
  expectProduct("projection back");
}

TEST_F(RenderContextTest, StencilPresets) {
  // Holds raw values in the order the rows list them: both failure operations, the pass operation,
  // then the comparison.
  struct Face {
    std::uint32_t fail, depthFail, pass, func;
  };
  // Presets 0, 1 and 3 treat both faces alike. Preset 2 is the one that does not: its front face
  // has 2 for both failure operations, its back face 1, and so the faces must not be filled from a
  // single copy.
  struct Case {
    int preset;
    bool enabled;
    Face front, back;
  } cases[] = {
      {0, true, {1, 1, 3, 8}, {1, 1, 3, 8}},
      {1, true, {2, 2, 2, 3}, {2, 2, 2, 3}},
      {2, true, {2, 2, 1, 6}, {1, 1, 1, 6}},
      {3, true, {2, 2, 2, 8}, {2, 2, 2, 8}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.preset);
    // Starts every preset from the defaults, so a field that a preset forgets can't be supplied by
    // the one before it.
    Context().ResetDepthStencil();
    // The reference differs for each preset, 5 to 8, so a value left over from the previous case
    // would be noticed.
    Context().SetStencilPreset(k.preset, 5 + k.preset);
    Draw();
    ASSERT_NE(Bound().depthStencilState, nullptr);
    const platform::GpuDepthStencilDesc& d = Bound().depthStencilState->GetDesc();
    EXPECT_EQ(d.stencilEnable, k.enabled);
    EXPECT_EQ(d.stencilReadMask, 0xFF);
    EXPECT_EQ(d.stencilWriteMask, 0xFF);
    EXPECT_EQ(d.frontFace.stencilFailOp, k.front.fail);
    EXPECT_EQ(d.frontFace.stencilDepthFailOp, k.front.depthFail);
    EXPECT_EQ(d.frontFace.stencilPassOp, k.front.pass);
    EXPECT_EQ(d.frontFace.stencilFunc, k.front.func);
    EXPECT_EQ(d.backFace.stencilFailOp, k.back.fail);
    EXPECT_EQ(d.backFace.stencilDepthFailOp, k.back.depthFail);
    EXPECT_EQ(d.backFace.stencilPassOp, k.back.pass);
    EXPECT_EQ(d.backFace.stencilFunc, k.back.func);
    EXPECT_EQ(Bound().stencilRef, static_cast<std::uint32_t>(5 + k.preset));
  }
  // 4 switches the stencil off and keeps the faces; other numbers change nothing.
  Context().SetStencilPreset(4, 1);
  EXPECT_FALSE(Context().GetDepthStencilDesc().stencilEnable);
  // The loop ended with preset 3, whose front failure operation is 2, and this is what must
  // survive switching the stencil off.
  EXPECT_EQ(Context().GetDepthStencilDesc().frontFace.stencilFailOp, GpuStencilOp::Zero);
  // Preset 4 still takes over the reference it is given, although the stencil is off.
  EXPECT_EQ(Context().GetStencilRef(), 1u);
  // An unknown preset is dropped as a whole. The reference 9 must not be stored either, so it
  // stays at the 1 set with preset 4.
  Context().SetStencilPreset(5, 9);
  Context().SetStencilPreset(-1, 9);
  EXPECT_FALSE(Context().GetDepthStencilDesc().stencilEnable);
  EXPECT_EQ(Context().GetStencilRef(), 1u);
}

TEST_F(RenderContextTest, MirrorSwapsFrontAndBackCulling) {
  RenderContext& c = Context();
  // Modes 2 and 3 trade places under the mirror and mode 1 stays as it is. The caller passes the
  // mode for the unmirrored scene, and GetCullMode returns the one in force: setting 2 while
  // mirrored reads back as 3.
  struct Case {
    int cull;
    int mirrored;
  } cases[] = {{1, 1}, {2, 3}, {3, 2}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.cull);
    // Set while mirrored.
    c.SetMirror(true);
    c.SetCullMode(k.cull);
    EXPECT_EQ(c.GetCullMode(), k.mirrored);
    Draw();
    // The mode on the device has to be the swapped one, which shows that the flush does not swap
    // it a second time.
    EXPECT_EQ(Bound().rasterizerState->GetDesc().cullMode, static_cast<std::uint32_t>(k.mirrored));
    // Leaving the mirror pass swaps back.
    c.SetMirror(false);
    EXPECT_EQ(c.GetCullMode(), k.cull);
    // Entering it swaps the mode already set.
    c.SetMirror(true);
    EXPECT_EQ(c.GetCullMode(), k.mirrored);
    c.SetMirror(true);  // no change: no second swap
    EXPECT_EQ(c.GetCullMode(), k.mirrored);
    c.SetMirror(false);
  }
  c.SetCullMode(2);
  // The setters return the value they replace, which lets a caller restore it. The loop left the
  // mirror off, so the mode 2 set just above comes back unswapped.
  EXPECT_EQ(c.SetCullMode(3), 2);
  EXPECT_EQ(c.SetDepthTest(false), true);
  EXPECT_EQ(c.SetDepthTest(false), false);
  EXPECT_EQ(c.SetDepthTest(true), false);
}

// Walks all twelve combinations of two sample settings, two fill modes and three cull modes, and
// expects the bound object to be the renderer's own entry and not merely an equal one.
TEST_F(RenderContextTest, FlushBindsTheRasterizerAtItsTableIndex) {
  RenderContext& c = Context();
  for (int multisample = 0; multisample < 2; ++multisample) {
    for (int fill = 2; fill <= 3; ++fill) {
      for (int cull = 1; cull <= 3; ++cull) {
        SCOPED_TRACE(testing::Message() << multisample << fill << cull);
        c.SetMultisample(multisample != 0);
        c.SetRenderState(RenderContext::kStateFillMode, static_cast<std::uint32_t>(fill));
        c.SetCullMode(cull);
        Draw();
        // Cull mode takes the two lowest bits, fill mode the next and multisampling the top one.
        // With multisampling on, fill 3 and cull 2, the index is 8 + 4 + 1 = 13. Cull modes run
        // from 1 to 3 only, so indices 3, 7, 11 and 15 do not occur here.
        const int index = (multisample * 8) | ((fill - 2) * 4) | (cull - 1);
        ASSERT_NE(renderer_->GetRasterizerState(index), nullptr);
        EXPECT_EQ(Bound().rasterizerState, renderer_->GetRasterizerState(index));
        const platform::GpuRasterizerDesc& d = Bound().rasterizerState->GetDesc();
        EXPECT_EQ(d.fillMode, static_cast<std::uint32_t>(fill));
        EXPECT_EQ(d.cullMode, static_cast<std::uint32_t>(cull));
        EXPECT_EQ(d.multisampleEnable, multisample != 0);
      }
    }
  }
  // A fill mode with no table entry binds the defaults rather than keeping the last state.
  c.SetRenderState(RenderContext::kStateFillMode, 1);
  Draw();
  EXPECT_EQ(Bound().rasterizerState, nullptr);
}

TEST_F(RenderContextTest, FlushBindsTheSamplerOfTheAddressModes) {
  RenderContext& c = Context();
  const int slot = 2;
  for (std::uint32_t u = 1; u <= 4; ++u) {
    for (std::uint32_t v = 1; v <= 4; ++v) {
      for (std::uint32_t w = 1; w <= 4; ++w) {
        c.SetSamplerState(slot, RenderContext::kSamplerAddressU, u);
        c.SetSamplerState(slot, RenderContext::kSamplerAddressV, v);
        c.SetSamplerState(slot, RenderContext::kSamplerAddressW, w);
        Draw();
        // Each address mode is a base-4 digit, with u the highest: u = 2, v = 3, w = 4 gives 16 +
        // 8 + 3 = 27. The four modes on three axes fill the indices 0 to 63.
        const int index = static_cast<int>((u - 1) * 16 + (v - 1) * 4 + (w - 1));
        platform::GpuSamplerState* bound = Bound().Stage(platform::GpuShaderStage::Pixel).samplers[slot];
        ASSERT_EQ(bound, renderer_->GetSamplerState(index)) << u << v << w;
        // Needed in addition to the comparison above, which would also hold if both pointers were
        // null.
        ASSERT_NE(bound, nullptr);
        EXPECT_EQ(bound->GetDesc().addressU, u);
        EXPECT_EQ(bound->GetDesc().addressW, w);
      }
    }
  }
  // Filter and border colour are kept in the slot's description but do not choose the sampler.
  platform::GpuSamplerState* before = Bound().Stage(platform::GpuShaderStage::Pixel).samplers[slot];
  c.SetSamplerState(slot, RenderContext::kSamplerFilter, platform::GpuFilter::MinMagMipPoint);
  // The colour is packed with alpha in the top byte and blue in the lowest, so index 2, blue, and
  // index 3, alpha, become 1.
  c.SetSamplerState(slot, RenderContext::kSamplerBorderColor, 0xFF0000FFu);
  // This state and the slot 16 on the next line must have no effect on the sampler that is bound
  // in the tested slot.
  c.SetSamplerState(slot, 6, 1);
  c.SetSamplerState(16, RenderContext::kSamplerAddressU, 2);
  EXPECT_EQ(c.GetSamplerSlot(slot).desc.filter, platform::GpuFilter::MinMagMipPoint);
  EXPECT_EQ(c.GetSamplerSlot(slot).desc.borderColor[2], 1.0f);
  EXPECT_EQ(c.GetSamplerSlot(slot).desc.borderColor[3], 1.0f);
  Draw();
  EXPECT_EQ(Bound().Stage(platform::GpuShaderStage::Pixel).samplers[slot], before);
}

// Setting a texture and clearing one behave differently: a set waits for the next draw, while a
// clear takes the view off the device at once.
TEST_F(RenderContextTest, TexturesBindAtTheNextDraw) {
  RenderContext& c = Context();
  platform::GpuShaderResourceView* view = renderer_->GetSceneTarget()->GetColorShaderView();
  ASSERT_NE(view, nullptr);
  // A function and not a stored reference to the stage, so each check asks the device for its
  // current state.
  const auto& pixel = [this]() -> const platform::HeadlessStageState& {
    return Bound().Stage(platform::GpuShaderStage::Pixel);
  };
  c.SetTextureView(1, view);
  EXPECT_EQ(pixel().shaderResources[1], nullptr);
  Draw();
  EXPECT_EQ(pixel().shaderResources[1], view);
  EXPECT_EQ(c.GetBoundView(1), view);
  // Binding a texture rebinds its slot's sampler.
  EXPECT_NE(pixel().samplers[1], nullptr);

  c.SetDefaultTextureView(view);
  // The default view becomes the slot's pending view and, like any other texture, is not bound
  // before a draw.
  c.SetDefaultTexture(4);
  EXPECT_EQ(c.GetPendingView(4), view);
  c.ClearTextureSlot(1);
  EXPECT_EQ(pixel().shaderResources[1], nullptr);
  EXPECT_EQ(c.GetPendingView(1), nullptr);
  c.ClearTextureSlots();
  // The view in slot 4 had not been drawn with yet, so clearing all slots must drop pending views
  // as well as bound ones; otherwise the next draw would bring it back.
  EXPECT_EQ(c.GetPendingView(4), nullptr);
  c.SetTextureView(16, view);  // no such slot
  c.ClearTextureSlot(-1);
  Draw();
  // Looks at every slot, so a view written for slot 16 that landed in a neighbouring slot would
  // show up here.
  for (platform::GpuShaderResourceView* bound : pixel().shaderResources) EXPECT_EQ(bound, nullptr);
}

// A selection changes what the context reports at once, but the shader, its input layout and its
// stage's constant buffers are checked on the device only after a draw or flush.
TEST_F(RenderContextTest, ShaderSelectionBindsOnChangeAndNoneUnbinds) {
  RenderContext& c = Context();
  Draw();
  const VertexTechnique& ortho = *GetVertexTechnique(kTechniqueOrthographic);
  EXPECT_EQ(Bound().vertexShader, ortho.vertexShader.get());
  EXPECT_EQ(Bound().inputLayout, ortho.inputLayout.get());
  EXPECT_EQ(Bound().pixelShader, GetPixelShader(kPixelShaderBasicNoTexture)->shader.get());
  EXPECT_EQ(Bound().Stage(platform::GpuShaderStage::Pixel).constantBuffers[0],
            c.GetConstantBuffer(kPSConst).buffer.get());

  // Replaces the shader that SetUp chose, so there is a real change for the next draw to bind.
  c.SelectBasicPixelShader();
  EXPECT_EQ(c.GetPixelShader(), kPixelShaderBasicOneTexture);
  c.SelectGeometryShader(kGeometryShaderBillboard1);
  Draw();
  EXPECT_EQ(c.GetBoundPixelShader(), kPixelShaderBasicOneTexture);
  EXPECT_EQ(c.GetBoundGeometryShader(), kGeometryShaderBillboard1);
  EXPECT_EQ(Bound().pixelShader, GetPixelShader(kPixelShaderBasicOneTexture)->shader.get());
  // The geometry stage has its own constant buffer, which must be bound there for the billboard
  // shader to read it.
  EXPECT_EQ(Bound().Stage(platform::GpuShaderStage::Geometry).constantBuffers[0],
            c.GetConstantBuffer(kGSConst).buffer.get());

  // Unchanged selections bind nothing.
  const std::size_t calls = Device().GetCalls().size();
  Draw();
  for (std::size_t i = calls; i < Device().GetCalls().size(); ++i) {
    EXPECT_NE(Device().GetCalls()[i], platform::HeadlessCall::PSSetShader);
    EXPECT_NE(Device().GetCalls()[i], platform::HeadlessCall::VSSetShader);
  }

  c.SelectPixelShader(RenderContext::kNoShader);
  c.SelectGeometryShader(RenderContext::kNoShader);
  c.SelectTechnique(RenderContext::kNoTechnique);
  // Flushes directly instead of drawing, because without a technique there is no vertex buffer for
  // Draw() to write into.
  c.FlushState(GpuTopology::TriangleList);
  EXPECT_EQ(Bound().pixelShader, nullptr);
  EXPECT_EQ(Bound().geometryShader, nullptr);
  EXPECT_EQ(Bound().vertexShader, nullptr);
  // An index past the table selects nothing rather than reading beyond it.
  c.SelectPixelShader(kPixelShaderCount);
  c.FlushState(GpuTopology::TriangleList);
  EXPECT_EQ(Bound().pixelShader, nullptr);
}

namespace {
int gUberCalls = 0;
bool gUberServes = false;
// Stands in for the uber shader code. It counts its calls and answers as the test decides: true
// means it has taken care of the shader, false leaves the context to bind the ordinary one. Both
// values are globals, so the test sets them before the hook can run.
bool UberHook(RenderContext&, int) {
  ++gUberCalls;
  return gUberServes;
}
}  // namespace

// The hook is asked only if the switch is on and the selected shader belongs to the kinds it
// serves. Each step selects a different shader, so that the flush has a change to handle.
TEST_F(RenderContextTest, UberShaderHookServesWorldAndPhongOnly) {
  RenderContext& c = Context();
  c.SetUberShaderHook(&UberHook);
  // Cleared here and not only where it is defined, so the counts also hold when the tests are
  // repeated in one process.
  gUberCalls = 0;
  gUberServes = true;
  c.SelectPixelShader(kPixelShaderPhong);
  Draw();
  EXPECT_EQ(gUberCalls, 0);  // switched off
  c.uberShaders = true;
  c.SelectPixelShader(kPixelShaderBasicOneTexture);
  Draw();
  EXPECT_EQ(gUberCalls, 0);
  c.SelectPixelShader(kPixelShaderWorld);
  Draw();
  EXPECT_EQ(gUberCalls, 1);
  // The selection counts as bound although the hook supplied the shader.
  EXPECT_EQ(c.GetBoundPixelShader(), kPixelShaderWorld);
  gUberServes = false;
  c.SelectPixelShader(kPixelShaderWorldAlphaTest);
  Draw();
  EXPECT_EQ(gUberCalls, 2);
  EXPECT_EQ(c.GetBoundPixelShader(), kPixelShaderWorldAlphaTest);
  // When the hook declines, the context has to fall back to the shader from the table; without
  // that the previous one would stay bound.
  EXPECT_EQ(Bound().pixelShader, GetPixelShader(kPixelShaderWorldAlphaTest)->shader.get());
  c.SetUberShaderHook(nullptr);
}

TEST_F(RenderContextTest, DrawsFromCallerMemoryGoThroughTheTechniqueBuffer) {
  RenderContext& c = Context();
  const VertexTechnique& ortho = *GetVertexTechnique(kTechniqueOrthographic);
  Draw();
  Draw();
  ASSERT_EQ(Device().GetDraws().size(), 2u);
  const platform::HeadlessDrawRecord& second = Device().GetDraws()[1];
  EXPECT_EQ(second.count, 3u);
  // The second draw begins behind the three vertices of the first. Vertices are appended within
  // the frame, so data of an earlier draw is not overwritten.
  EXPECT_EQ(second.start, 3u);
  EXPECT_EQ(second.state->vertexBuffers[0], ortho.dynamicBuffer->GetVertexBuffer());
  EXPECT_EQ(second.state->vertexStrides[0], 28u);
  EXPECT_EQ(second.state->topology, GpuTopology::TriangleList);

  // A technique without a buffer, or a request beyond its capacity, draws nothing.
  c.SelectTechnique(kTechniqueWorld);
  Draw();
  c.SelectTechnique(kTechniqueOrthographic);
  // Holds one vertex more than the buffer can take and really is that large, so the refusal comes
  // from the capacity and the request itself is well formed.
  std::vector<std::uint8_t> tooMany((kDynamicBufferCapacity + 1) * 28);
  c.DrawPrimitiveUP(GpuTopology::PointList, kDynamicBufferCapacity + 1, tooMany.data(), 28);
  EXPECT_EQ(Device().GetDraws().size(), 2u);

  // Eight corners and their indices.
  c.SelectTechnique(kTechniqueBounds);
  const std::array<std::uint8_t, 8 * 16> corners{};
  // A strip of 14 indices gives 14 - 2 = 12 triangles, two for each of the six sides of a box.
  const std::uint16_t strip[14] = {3, 2, 6, 7, 4, 2, 0, 3, 1, 6, 5, 4, 1, 0};
  c.DrawIndexedPrimitiveUP(GpuTopology::TriangleStrip, 14, strip, corners.data());
  ASSERT_EQ(Device().GetDraws().size(), 3u);
  const platform::HeadlessDrawRecord& box = Device().GetDraws()[2];
  EXPECT_EQ(box.call, platform::HeadlessCall::DrawIndexed);
  EXPECT_EQ(box.count, 14u);
  EXPECT_EQ(box.baseVertex, 6);  // behind the two triangles of this thread's frame
  EXPECT_EQ(box.start, 0u);
  EXPECT_EQ(box.state->indexFormat, platform::GpuFormat::R16_Uint);
  EXPECT_EQ(box.state->vertexStrides[0], 16u);
  // An index past the eight corners is refused.
  const std::uint16_t bad[3] = {0, 1, 8};
  c.DrawIndexedPrimitiveUP(GpuTopology::TriangleList, 3, bad, corners.data());
  EXPECT_EQ(Device().GetDraws().size(), 3u);

  // Draws from bound buffers.
  std::unique_ptr<platform::GpuBuffer> vb = renderer_->CreateVertexBuffer(16 * 8, corners.data(), false);
  // Stream sources are bound immediately, so the device can be checked without a draw.
  c.SetStreamSource(1, vb.get(), 16, 32);
  EXPECT_EQ(Bound().vertexBuffers[1], vb.get());
  EXPECT_EQ(Bound().vertexOffsets[1], 32u);
  // A null buffer empties the slot, whatever stride and offset are passed with it.
  c.SetStreamSource(1, nullptr, 16, 32);
  EXPECT_EQ(Bound().vertexBuffers[1], nullptr);
  c.SetVertexBuffer(vb.get(), 16);
  // The arguments after the topology are the first index and the index count. The base vertex is
  // 0, since the draw reads the bound buffer from its start.
  c.DrawIndexed(GpuTopology::LineList, 2, 10);
  ASSERT_EQ(Device().GetDraws().size(), 4u);
  EXPECT_EQ(Device().GetDraws()[3].start, 2u);
  EXPECT_EQ(Device().GetDraws()[3].count, 10u);
  EXPECT_EQ(Device().GetDraws()[3].baseVertex, 0);
  EXPECT_EQ(Device().GetDraws()[3].state->topology, GpuTopology::LineList);
}

TEST_F(RenderContextTest, DrawsCountPrimitivesWhileMetricsAreOn) {
  ASSERT_TRUE(MetricsTable::MetricsOn());
  // The metric table hands out a base type. The cast gives null if entry 5 is not a counter, which
  // the assertion below catches.
  auto* counter = dynamic_cast<DebugMetrics::MetricsCounter*>(MetricsTable::Get()->GetMetric(5));
  ASSERT_NE(counter, nullptr);
  // Seven vertices make 7 points, 7 / 2 = 3 separate lines, 7 - 1 = 6 strip lines, 7 / 3 = 2
  // separate triangles or 7 - 2 = 5 strip triangles. Incomplete primitives are dropped. Counts too
  // small for a strip must give 0 and not a negative number, and an unknown topology counts
  // nothing.
  struct Case {
    std::uint32_t topology;
    std::uint32_t count;
    int primitives;
  } cases[] = {{1, 7, 7}, {2, 7, 3}, {3, 7, 6}, {4, 7, 2}, {5, 7, 5}, {5, 1, 0}, {3, 0, 0}, {9, 7, 0}};
  for (const Case& k : cases) {
    // The counter keeps running across rows and draws, so only the difference is checked.
    const int before = counter->value.load();
    Context().CountDrawnPrimitives(k.topology, k.count);
    EXPECT_EQ(counter->value.load() - before, k.primitives) << k.topology << " " << k.count;
  }
  const int before = counter->value.load();
  Draw();
  // The three vertices of the fixture's draw form one triangle.
  EXPECT_EQ(counter->value.load() - before, 1);
  MetricsTable::SetMetricsOn(false);
  Draw();
  EXPECT_EQ(counter->value.load() - before, 1);
  // The switch is shared by the whole process, so it is put back for the tests that follow.
  // Nothing between the two calls can leave the test early, as only non-fatal checks stand there.
  MetricsTable::SetMetricsOn(true);
}

TEST_F(RenderContextTest, RenderTargetsAndClears) {
  RenderContext& c = Context();
  RenderTarget* scene = renderer_->GetSceneTarget();
  // Makes the scene target current first, because the next target borrows its depth from the one
  // that is current at that moment.
  c.SetRenderTarget(scene, false, true);
  RenderTarget* colourOnly = renderer_->AcquireRenderTarget(64, 32, RenderTarget::kColor);
  ASSERT_NE(colourOnly, nullptr);
  ASSERT_EQ(colourOnly->GetDepthView(), nullptr);

  // A target without depth borrows the current target's.
  c.SetRenderTarget(colourOnly, true, true);
  EXPECT_EQ(Bound().renderTargets[0], colourOnly->GetColorTargetView());
  EXPECT_EQ(Bound().depthStencil, scene->GetDepthView());
  // The viewport follows the size of the new target, not that of the target whose depth is
  // borrowed.
  EXPECT_EQ(Bound().viewports[0].width, 64.0f);
  EXPECT_EQ(Bound().viewports[0].height, 32.0f);
  EXPECT_FALSE(c.GetMultisample());
  EXPECT_EQ(c.GetCurrentTarget(), colourOnly);
  // The multisample switch follows the target.
  RenderTarget* multisampled = renderer_->AcquireRenderTarget(64, 32, RenderTarget::kColor | RenderTarget::kMultisampled);
  c.SetRenderTarget(multisampled, false, false);
  EXPECT_TRUE(c.GetMultisample());
  // Targets come from the renderer's set and are given back by lowering this flag.
  multisampled->inUse = false;
  c.SetRenderTarget(colourOnly, false, false);
  // With both flags off no depth is borrowed, which sets up the clear below.
  EXPECT_EQ(Bound().depthStencil, nullptr);

  // Clearing a target without depth clears the back buffer's depth.
  Device().ClearRecords();
  c.Clear(0xFF000000u, true, true, false);
  const std::span<std::uint8_t> texels = platform::HeadlessGpuBytes(colourOnly->GetColorTexture());
  ASSERT_EQ(texels.size(), 64u * 32u * 4u);
  // The texture has four bytes for each texel, and the fourth is alpha. The clear colour is opaque
  // black, so this byte shows that the clear reached the colour target.
  EXPECT_EQ(texels[3], 0xFF);
  const std::vector<platform::HeadlessCall>& calls = Device().GetCalls();
  EXPECT_EQ(std::count(calls.begin(), calls.end(), platform::HeadlessCall::ClearDepthStencilView), 1);

  // A null target stands for the back buffer, with the renderer's own depth view and full size.
  c.SetRenderTarget(nullptr, true, true);
  EXPECT_EQ(Bound().renderTargets[0], renderer_->GetBackBufferView());
  EXPECT_EQ(Bound().depthStencil, renderer_->GetDepthView());
  EXPECT_EQ(Bound().viewports[0].width, static_cast<float>(renderer_->GetWidth()));
  EXPECT_FALSE(c.GetMultisample());
  EXPECT_EQ(c.GetCurrentTarget(), nullptr);
  colourOnly->inUse = false;
}

// Key layouts: each field lands in its bits and can be read back from them.
TEST(RenderStateKeys, FieldsPackIntoTheirBits) {
  platform::GpuDepthStencilDesc d;
  d.depthEnable = true;
  d.depthWriteMask = 1;
  d.depthFunc = 8;
  d.stencilEnable = true;
  d.stencilReadMask = 0xA5;
  d.stencilWriteMask = 0x3C;
  // The eight operations and functions all have different values, so two fields that traded places
  // would be found.
  d.frontFace = {1, 2, 3, 4};
  d.backFace = {5, 6, 7, 8};
  const std::uint64_t key = PackDepthStencilKey(d);
  struct Field {
    int shift, bits;
    std::uint64_t value;
  } depthFields[] = {{0, 1, 1},   {1, 2, 1},   {3, 4, 8},   {7, 1, 1},   {8, 8, 0xA5}, {16, 8, 0x3C}, {24, 4, 1},
                     {28, 4, 2},  {32, 4, 3},  {36, 4, 4},  {40, 4, 5},  {44, 4, 6},  {48, 4, 7},   {52, 4, 8}};
  // Shifts a field down and masks it to its width: the read mask at bit 8 has 8 bits, so the mask
  // is 255 and the result 0xA5.
  for (const Field& f : depthFields) EXPECT_EQ((key >> f.shift) & ((1ull << f.bits) - 1), f.value) << f.shift;
  // The last field starts at bit 52 and is 4 bits wide, so bits 56 and up must stay empty.
  EXPECT_EQ(key >> 56, 0u);

  platform::GpuBlendDesc b;
  b.renderTarget[0] = {true, 17, 14, 5, 15, 9, 4, 0x0B};
  b.renderTarget[1].srcBlend = 3;  // other targets do not count
  const std::uint32_t blendKey = PackBlendKey(b);
  Field blendFields[] = {{0, 5, 17}, {5, 5, 14}, {10, 5, 15}, {15, 5, 9}, {20, 4, 0x0B}, {24, 1, 1}, {25, 3, 5}, {28, 3, 4}};
  for (const Field& f : blendFields) EXPECT_EQ((blendKey >> f.shift) & ((1u << f.bits) - 1), f.value) << f.shift;
  // The last field covers bits 28 to 30, which leaves only the top bit unused.
  EXPECT_EQ(blendKey >> 31, 0u);
  platform::GpuBlendDesc other = b;
  other.renderTarget[1].srcBlend = 4;
  // Only target 0 enters the key. Two descriptions that differ in other targets get the same key,
  // so anything looked up by this key cannot tell them apart.
  EXPECT_EQ(PackBlendKey(other), blendKey);

  // Descriptions that differ in one field differ in key.
  platform::GpuDepthStencilDesc e = d;
  e.backFace.stencilFunc = 7;
  EXPECT_NE(PackDepthStencilKey(e), key);
}

namespace {

// Refuses every blend state.
class NoBlendDevice : public platform::HeadlessGpuDevice {
public:
  std::unique_ptr<platform::GpuBlendState> CreateBlendState(const platform::GpuBlendDesc&) override {
    ++refused;
    return nullptr;
  }
  int refused = 0;
};

}  // namespace

// A null result is kept like any other. Without that, each draw using a description the device
// refuses would ask for it again.
TEST(RenderStateCacheTest, RefusedDescriptionsStayNullAndAreNotRetried) {
  // Declared before the cache, which holds a pointer to it, so that it is destroyed after the
  // cache.
  NoBlendDevice device;
  RenderStateCache cache(&device);
  platform::GpuBlendDesc blend;
  EXPECT_EQ(cache.GetBlendState(blend), nullptr);
  EXPECT_EQ(cache.GetBlendState(blend), nullptr);
  EXPECT_EQ(device.refused, 1);
  // The refused description takes up an entry, and this entry is what stops the second request.
  EXPECT_EQ(cache.GetBlendStateCount(), 1u);

  platform::GpuDepthStencilDesc depth;
  platform::GpuDepthStencilState* first = cache.GetDepthStencilState(depth);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(cache.GetDepthStencilState(depth), first);
  // Changes a single field of the same description, which must lead to a second object while the
  // first stays in the cache.
  depth.depthFunc = GpuComparison::Greater;
  EXPECT_NE(cache.GetDepthStencilState(depth), first);
  EXPECT_EQ(cache.GetDepthStencilStateCount(), 2u);
  EXPECT_EQ(device.GetStats().Created(HeadlessObjectKind::DepthStencilState), 2u);
  cache.Clear();
}
