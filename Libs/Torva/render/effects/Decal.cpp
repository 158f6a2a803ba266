#include "render/effects/Decal.h"

#include <bit>

#include "foundation/math/BoundingBox.h"
#include "platform/GpuTypes.h"
#include "render/device/RenderContext.h"
#include "render/device/TorvaRenderer.h"
#include "render/shaders/BuiltInShaders.h"
#include "render/shaders/ShaderConstants.h"
#include "scene/InputManager.h"
#include "scene/TorvaEngine.h"

namespace {


float GameStep() {
  TorvaEngine* engine = TorvaEngine::Instance();
  const InputManager* input = engine != nullptr ? engine->GetInputManager() : nullptr;
  return input != nullptr ? input->step : 0.0f;
}

}  // namespace

Decal::Decal(const TextureHandle& texture, float lifetime, float opacity)
    : TorvaSceneNode(kKindEffect), lifetime_(lifetime), remaining_(lifetime), texture_(texture) {
  BoundingBox bounds;
  bounds.AddPoint(Vector3{-0.5f, -0.5f, 0.0f});
  bounds.AddPoint(Vector3{0.5f, 0.5f, 0.0f});
  SetBounds(bounds);
  SetFlags(kDecalFlags, true, false);
  const int opacityByte = static_cast<int>(opacity * 255.0f);
  SetParam(0, static_cast<float>(opacityByte), false);
  SetName("Decal");

  static constexpr float kCorners[4][4] = {
      {0.5f, 0.5f, 0.0f, 0.0f}, {-0.5f, 0.5f, 1.0f, 0.0f}, {-0.5f, -0.5f, 1.0f, 1.0f}, {0.5f, -0.5f, 0.0f, 1.0f}};
  for (int i = 0; i < 4; ++i) {
    corners_[i][0] = std::bit_cast<uint32_t>(kCorners[i][0]);
    corners_[i][1] = std::bit_cast<uint32_t>(kCorners[i][1]);
    corners_[i][2] = std::bit_cast<uint32_t>(0.0f);
    corners_[i][4] = std::bit_cast<uint32_t>(kCorners[i][2]);
    corners_[i][5] = std::bit_cast<uint32_t>(kCorners[i][3]);
  }
  SetAlpha(static_cast<uint32_t>(opacityByte));
}

Decal::~Decal() = default;

void Decal::SetAlpha(uint32_t alpha) {
  for (auto& corner : corners_) corner[3] = (alpha & 0xFFu) << 24 | 0x00FFFFFFu;
}

void Decal::LateUpdate() {
  if (!(lifetime_ > 0.0f)) return;
  remaining_ -= GameStep();
  if (remaining_ <= 0.0f) {
    Destroy();
    return;
  }
  SetAlpha(static_cast<uint32_t>(static_cast<float>(GetParamInt(0)) * (remaining_ / lifetime_)));
}

void Decal::Render(const Matrix4& world) {
  RenderContext* context = GetRenderContext();
  if (context == nullptr) return;
  context->SelectTechnique(kTechniqueBasicOneTexture);
  context->SelectPixelShader(kPixelShaderBasicOneTexture);
  Matrix4 viewProj;
  Matrix4::Multiply(context->viewMatrix, context->projectionMatrix, viewProj);
  context->SetVertexMatrix(kRegViewProj, viewProj);
  context->SetVertexMatrix(kRegWorld, world);
  context->SetTexture(0, texture_);
  context->SetRenderState(RenderContext::kStateZWriteEnable, RenderContext::kStateOff);
  context->SetRenderState(RenderContext::kStateAlphaBlendEnable, RenderContext::kStateOn);
  context->SetRenderState(RenderContext::kStateSrcBlend, platform::GpuBlend::SrcAlpha);
  context->SetRenderState(RenderContext::kStateDestBlend, platform::GpuBlend::InvSrcAlpha);

  static constexpr int kOrder[6] = {0, 1, 2, 2, 3, 0};
  std::array<uint32_t, 6 * kVertexWords> vertices{};
  for (int i = 0; i < 6; ++i) {
    for (int w = 0; w < kVertexWords; ++w) vertices[i * kVertexWords + w] = corners_[kOrder[i]][w];
  }
  context->DrawPrimitiveUP(platform::GpuTopology::TriangleList, 6, vertices.data(), kVertexWords * 4);

  context->BindDefaultTexture(0);
  context->SetRenderState(RenderContext::kStateZWriteEnable, RenderContext::kStateOn);
  context->SetRenderState(RenderContext::kStateAlphaBlendEnable, RenderContext::kStateOff);
}
