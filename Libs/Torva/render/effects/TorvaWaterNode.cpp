#include "render/effects/TorvaWaterNode.h"

#include <cmath>
#include <cstring>

#include "platform/GpuDevice.h"
#include "render/device/RenderContext.h"
#include "render/device/RenderLayerList.h"
#include "render/device/TorvaRenderer.h"
#include "render/effects/WaterSurface.h"
#include "render/scene/SceneRenderer.h"
#include "render/shaders/BuiltInShaders.h"
#include "render/shaders/ShaderConstants.h"
#include "scene/InputManager.h"
#include "scene/TorvaEngine.h"

namespace {


void PutFloat(std::vector<std::uint8_t>& out, float value) {
  std::uint32_t bits;
  std::memcpy(&bits, &value, 4);
  for (int shift : {0, 8, 16, 24}) out.push_back(static_cast<std::uint8_t>(bits >> shift));
}

void PutVector(std::vector<std::uint8_t>& out, const Vector3& v) {
  PutFloat(out, v.x);
  PutFloat(out, v.y);
  PutFloat(out, v.z);
}

// A colour channel as the 8-bit target holds it. The configuration's colour may be out of
// range, infinite or NaN: held to 0..1 before it becomes a whole byte.
float Cut(float v) {
  const float held = v > 0.0f ? (v < 1.0f ? v : 1.0f) : 0.0f;
  return static_cast<float>(static_cast<int>(held * 255.0f)) / 255.0f;
}

}  // namespace

TorvaWaterNode::TorvaWaterNode(ModelHandle model, MaterialHandle material, float /*density*/, float /*fieldSize*/)
    : TorvaSceneNode(kKindWater), model_(std::move(model)), material_(std::move(material)) {
  if (!model_ || !model_->IsLoaded()) {
    SetFlags(kFlagHidden, true, false);
    return;
  }
  SetFlags(kWaterFlags, true, false);
  SetName("Water");
  const std::vector<GatorVertex>& source = model_->GetVertices();
  vertices_.reserve(source.size() * kVertexStride);
  for (const GatorVertex& v : source) {
    PutVector(vertices_, v.position);
    PutVector(vertices_, v.normal);
    PutVector(vertices_, v.tangent);
    for (int shift : {0, 8, 16, 24}) vertices_.push_back(static_cast<std::uint8_t>(v.colour >> shift));
    for (float f : {v.uv0[0], v.uv0[1], v.uv1[0], v.uv1[1]}) PutFloat(vertices_, f);
  }
  if (TorvaRenderer* renderer = GetRenderer(); renderer != nullptr && !vertices_.empty()) {
    vertexBuffer_ = renderer->CreateVertexBuffer(static_cast<std::uint32_t>(vertices_.size()), vertices_.data(), false);
  }
  SetFlags(kFlagTranslucent, true, false);
  const BoundingBox& box = model_->GetBoundingBox();
  SetBounds(box);
  surface_ = std::make_unique<WaterSurface>((box.min + box.max) * 0.5f);
  SceneRenderer::SetUnderWaterTest(&TorvaWaterNode::IsCameraUnderWater);
}

TorvaWaterNode::~TorvaWaterNode() = default;

bool TorvaWaterNode::IsCameraUnderWater(TorvaSceneNode& water) {
  if (water.GetKind() != kKindWater) return false;
  const WaterSurface* surface = static_cast<TorvaWaterNode&>(water).GetSurface();
  return surface != nullptr && surface->IsUnderwater();
}

void TorvaWaterNode::LateUpdate() {
  if (surface_ == nullptr) return;
  TorvaEngine* engine = TorvaEngine::Instance();
  InputManager* input = engine != nullptr ? engine->GetInputManager() : nullptr;
  if (input == nullptr || !(std::fabs(input->step) >= kMinStep)) return;
  surface_->Update();
}

void TorvaWaterNode::Render(const Matrix4& world) {
  RenderContext* context = GetRenderContext();
  if (context == nullptr || surface_ == nullptr) return;
  if (GetRenderLayerList().mirrorPass) {
    RenderMirrored();
    return;
  }
  if (surface_->GetMaskWater()) MarkOutline();
  surface_->Render(world, material_.Get());
  context->SetStencilPreset(4, 0);
}

void TorvaWaterNode::RenderMirrored() {
  RenderContext& context = *GetRenderContext();
  const Vector4& colour = surface_->GetColour();
  context.SetConstColorVector({Cut(colour.x), Cut(colour.y), Cut(colour.z), Cut(colour.w)});
  context.SetCullMode(RenderContext::kCullNone);
  context.SelectTechnique(kTechniqueNoTexture);
  context.SelectPixelShader(kPixelShaderNoTexture);
  context.SetVertexBuffer(vertexBuffer_.get(), static_cast<int>(kVertexStride));
  context.SetRenderState(RenderContext::kStateZWriteEnable, RenderContext::kStateOff);
  context.SetRenderState(RenderContext::kStateAlphaBlendEnable, RenderContext::kStateOn);
  context.SetRenderState(RenderContext::kStateAlphaTestEnable, RenderContext::kStateOff);
  context.SetRenderState(RenderContext::kStateSrcBlend, 5);
  context.SetRenderState(RenderContext::kStateDestBlend, 6);
  model_->DrawGeometry(true);
  context.SetCullMode(RenderContext::kCullCounterClockwise);
  context.SetRenderState(RenderContext::kStateZWriteEnable, RenderContext::kStateOn);
  context.SetRenderState(RenderContext::kStateAlphaBlendEnable, RenderContext::kStateOff);
}

// The model's outline into the stencil, so the endless grid shows only inside it, once.
void TorvaWaterNode::MarkOutline() {
  RenderContext& context = *GetRenderContext();
  Matrix4 viewProj;
  Matrix4::Multiply(context.viewMatrix, context.projectionMatrix, viewProj);
  context.SetVertexMatrix(kRegWorld, Matrix4{});
  context.SetVertexMatrix(kRegView, context.viewMatrix);
  context.SetVertexMatrix(kRegViewProj, viewProj);
  context.SetCullMode(RenderContext::kCullNone);
  context.SelectTechnique(kTechniqueNoTexture);
  context.SelectPixelShader(kPixelShaderNoTexture);
  context.SetConstColor(kMaskColour);
  context.SetVertexBuffer(vertexBuffer_.get(), static_cast<int>(kVertexStride));
  context.SetStencilPreset(0, 1);
  context.SetRenderState(RenderContext::kStateColorWriteEnable, 0);
  context.SetRenderState(RenderContext::kStateZWriteEnable, RenderContext::kStateOff);
  model_->DrawGeometry(true);
  context.SetCullMode(RenderContext::kCullCounterClockwise);
  context.SetRenderState(RenderContext::kStateZWriteEnable, RenderContext::kStateOn);
  context.SetRenderState(RenderContext::kStateColorWriteEnable, 15);
  context.SetStencilPreset(1, 1);
}
