#include "render/effects/GaussianBlur.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

#include "foundation/LittleEndian.h"
#include "platform/GpuTypes.h"
#include "render/shaders/BuiltInShaders.h"
#include "render/device/RenderContext.h"
#include "render/device/RenderTarget.h"
#include "render/shaders/ShaderConstants.h"
#include "render/device/TorvaRenderer.h"

namespace {

constexpr std::size_t kQuadVertexBytes = 24;
// Register 0 holds the kernel size, the blur switch and the buffer size; the three tables follow.
constexpr int kGaussianRegisterCount = 1 + 3 * GaussianBlur::kMaxGaussianTableSize;



void SetAddressMode(RenderContext& context, int slot, std::uint32_t mode) {
  context.SetSamplerState(slot, RenderContext::kSamplerAddressU, mode);
  context.SetSamplerState(slot, RenderContext::kSamplerAddressV, mode);
}

void DrawQuad(RenderContext& context, const QuadVertex quad[6], std::uint32_t colour) {
  QuadVertex coloured[6];
  for (int i = 0; i < 6; ++i) {
    coloured[i] = quad[i];
    coloured[i].colour = colour;
  }
  std::uint8_t bytes[6 * kQuadVertexBytes];
  PackQuadVertices(coloured, bytes);
  context.DrawPrimitiveUP(platform::GpuTopology::TriangleList, 6, bytes, kQuadVertexBytes);
}

}  // namespace

void BuildQuadVertices(QuadVertex out[6], const QuadRect& rect, int width, int height, std::uint32_t colour) {
  const float w = width > 0 ? static_cast<float>(width) : 1.0f;
  const float h = height > 0 ? static_cast<float>(height) : 1.0f;
  const auto corner = [&](float x, float y) {
    QuadVertex v;
    v.x = x;
    v.y = y;
    v.z = rect.depth;
    v.colour = colour;
    v.u = x / w;
    v.v = y / h;
    return v;
  };
  // Clockwise on screen: top-left, top-right, bottom-left, then top-right, bottom-right, bottom-left.
  out[0] = corner(rect.left, rect.top);
  out[1] = corner(rect.right, rect.top);
  out[2] = corner(rect.left, rect.bottom);
  out[3] = corner(rect.right, rect.top);
  out[4] = corner(rect.right, rect.bottom);
  out[5] = corner(rect.left, rect.bottom);
}

void PackQuadVertices(const QuadVertex in[6], std::uint8_t out[6 * 24]) {
  for (int i = 0; i < 6; ++i) {
    std::uint8_t* p = out + i * kQuadVertexBytes;
    WriteF32(p + 0, in[i].x);
    WriteF32(p + 4, in[i].y);
    WriteF32(p + 8, in[i].z);
    WriteU32(p + 12, in[i].colour);
    WriteF32(p + 16, in[i].u);
    WriteF32(p + 20, in[i].v);
  }
}

void GaussianBlur::ComputeGaussianWeights(int r, float s) {
  // The shader's tables hold 32 entries, so at most 31 taps.
  r = std::clamp(r, 0, kMaxGaussianRadius);
  radius = r;
  tapCount = std::min(2 * r + 1, kTableCapacity);
  sharpness = s;
  for (auto& entry : weights) entry = {0.0f, 0.0f, 0.0f, 0.0f};

  if (r == 0) {
    weights[0][0] = 1.0f;
    return;
  }

  const float sigma = static_cast<float>(r) / s;
  const float c = 2.0f * sigma * sigma;
  const float d = std::sqrt(3.14159265358979323846f * c);
  float sum = 0.0f;
  for (int x = -r; x <= r; ++x) {
    const float w = std::exp(-static_cast<float>(x * x) / c) / d;
    weights[static_cast<std::size_t>(x + r)][0] = w;
    sum += w;
  }
  if (std::isfinite(sum) && sum > 0.0f) {
    const float scale = 1.0f / sum;
    bool finite = true;
    for (int i = 0; i < tapCount; ++i) {
      weights[static_cast<std::size_t>(i)][0] *= scale;
      finite = finite && std::isfinite(weights[static_cast<std::size_t>(i)][0]);
    }
    if (finite) return;
  }
  // A sharpness that leaves no usable curve (zero, negative, extreme): a very narrow kernel
  // keeps the centre only, a very wide one averages evenly.
  const bool narrow = std::isfinite(sigma) && std::fabs(sigma) < 1.0f;
  for (int i = 0; i < tapCount; ++i) {
    weights[static_cast<std::size_t>(i)][0] = narrow ? (i == r ? 1.0f : 0.0f) : 1.0f / static_cast<float>(tapCount);
  }
}

void GaussianBlur::ComputeGaussianOffsets(int width, int height) {
  for (auto& entry : horizontalOffsets) entry = {0.0f, 0.0f, 0.0f, 0.0f};
  for (auto& entry : verticalOffsets) entry = {0.0f, 0.0f, 0.0f, 0.0f};
  const int r = std::clamp(radius, 0, kMaxGaussianRadius);
  for (int x = -r; x <= r; ++x) {
    const std::size_t i = static_cast<std::size_t>(x + r);
    if (width > 0) horizontalOffsets[i][0] = static_cast<float>(x) / static_cast<float>(width);
    if (height > 0) verticalOffsets[i][1] = static_cast<float>(x) / static_cast<float>(height);
  }
}

RenderTarget& GaussianBlur::Blur(RenderTarget& target) {
  TorvaRenderer* renderer = GetRenderer();
  RenderContext* context = GetRenderContext();
  if (renderer == nullptr || context == nullptr) return target;

  targetWidth = target.GetWidth();
  targetHeight = target.GetHeight();
  ComputeGaussianWeights(radius, sharpness);
  ComputeGaussianOffsets(targetWidth, targetHeight);

  RenderTarget* temporary = renderer->AcquireRenderTarget(targetWidth, targetHeight, RenderTarget::kColor);
  if (temporary != nullptr) {
    RunPass(target, *temporary);
    temporary->inUse = false;
  }
  context->SetDepthTest(true);
  renderer->BindSceneTarget();
  return target;
}

void GaussianBlur::RunPass(RenderTarget& source, RenderTarget& temporary) {
  TorvaRenderer* renderer = GetRenderer();
  RenderContext* context = GetRenderContext();
  if (renderer == nullptr || context == nullptr) return;

  context->SetTextureView(0, source.GetColorShaderView());
  context->SetRenderTarget(&temporary, true, false);
  context->SetRenderState(RenderContext::kStateAlphaBlendEnable, RenderContext::kStateOff);
  {
    QuadVertex clear[kQuadVertexCount];
    for (int i = 0; i < kQuadVertexCount; ++i) {
      clear[i] = clearQuad[i];
      clear[i].colour = 0;  // transparent black
    }
    std::uint8_t bytes[kQuadVertexCount * kQuadVertexBytes];
    PackQuadVertices(clear, bytes);
    renderer->DrawColoredQuad(bytes);
  }

  // The whole block in one write, so no stale entries of a wider kernel remain.
  const int taps = std::clamp(tapCount, 0, kMaxGaussianTableSize);
  float block[kGaussianRegisterCount * 4] = {};
  block[0] = std::bit_cast<float>(static_cast<std::int32_t>(taps));
  block[1] = std::bit_cast<float>(static_cast<std::int32_t>(1));
  block[2] = static_cast<float>(source.GetWidth());
  block[3] = static_cast<float>(source.GetHeight());
  for (int i = 0; i < taps; ++i) {
    const std::size_t e = static_cast<std::size_t>(i);
    std::memcpy(&block[(1 + i) * 4], weights[e].data(), sizeof(float) * 4);
    std::memcpy(&block[(1 + kMaxGaussianTableSize + i) * 4], horizontalOffsets[e].data(), sizeof(float) * 4);
    std::memcpy(&block[(1 + 2 * kMaxGaussianTableSize + i) * 4], verticalOffsets[e].data(), sizeof(float) * 4);
  }
  const int first = FindShaderConstantRegister(kPSGaussianConst, "GaussianParams");
  context->SetShaderConstants(kPSGaussianConst, first < 0 ? 0 : first, block, kGaussianRegisterCount);

  context->SelectTechnique(kTechniqueOrtho3DOneTexture);
  context->SelectPixelShader(kPixelShaderGaussianBlur);
  context->SetDepthTest(false);
  context->SetRenderState(RenderContext::kStateAlphaBlendEnable, RenderContext::kStateOff);
  SetAddressMode(*context, 0, platform::GpuTextureAddress::Clamp);

  // Vertex alpha picks the table: 0 horizontal, 1 vertical.
  DrawQuad(*context, passQuad, kHorizontalColour);

  context->ClearTextureSlot(0);
  context->SetTextureView(0, temporary.GetColorShaderView());
  context->SetRenderTarget(&source, false, true);
  DrawQuad(*context, passQuad, kVerticalColour);

  SetAddressMode(*context, 0, platform::GpuTextureAddress::Wrap);
}
