#include "render/world/FogZone.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>

#include "foundation/TextData.h"
#include "render/device/RenderContext.h"
#include "render/device/RenderLayerList.h"
#include "render/device/RenderTarget.h"
#include "render/device/TorvaRenderer.h"
#include "render/models/ModelDrawRequest.h"
#include "render/shaders/BuiltInShaders.h"
#include "render/shaders/ShaderConstants.h"
#include "render/world/WorldSettings.h"
#include "scene/TorvaCamera.h"
#include "scene/TorvaEngine.h"

namespace {

constexpr int kRegFogZoneColour = 46;
constexpr int kRegFogZoneParams = 47;
constexpr int kDepthSlot = 2;
constexpr std::uint32_t kTriangleList = 4;
constexpr std::uint32_t kCompareLessEqual = 4;
constexpr std::uint32_t kCompareAlways = 8;
constexpr std::uint32_t kAddressClamp = 3;

// The box's faces as corner quadruples (b, c, d, e); each gives triangles (e, c, b), (e, d, c).
constexpr int kFaces[6][4] = {{0, 1, 2, 3}, {5, 4, 7, 6}, {4, 0, 3, 7}, {1, 5, 6, 2}, {4, 5, 1, 0}, {3, 2, 6, 7}};

int& ZoneCounter() {
  static int counter = 0;
  return counter;
}

std::string NextName(const char* prefix) { return prefix + std::to_string(ZoneCounter()++); }

TorvaCamera* ActiveCamera() {
  TorvaEngine* engine = TorvaEngine::Instance();
  return engine != nullptr ? engine->GetActiveCamera() : nullptr;
}

}  // namespace

int FogZone::GetNextZoneNumber() { return ZoneCounter(); }

void FogZone::ResetZoneCounter() { ZoneCounter() = 0; }

FogZone::FogZone(const TextData& section) : TorvaSceneNode(kKindFogZone) {
  SetName(section.GetName());
  SetFlags(kFogZoneFlags, true, false);
  const float zoneDensity = GetWorldSettings().fogZoneDensity;
  bool bounded = false;
  switch (section.GetInt("Type", 0)) {
    case 0: {
      const Vector3 half = section.GetVector3("Scale", Vector3{1.0f, 1.0f, 1.0f}) * 0.5f;
      BuildBox(-half, half);
      BoundingBox bounds;
      for (const Vector3& corner : corners_) bounds.AddPoint(corner);
      SetBounds(bounds);
      SetName(NextName("RegionFogZone"));
      density_ = zoneDensity * 2.0f;
      bounded = true;
      break;
    }
    case 1:
      if (ModelCache* cache = GetModelCache()) model_ = cache->Get(section.GetString("Model", ""));
      if (model_ && model_->IsLoaded()) {
        SetBounds(model_->GetBoundingBox());
        SetName(NextName("ModelZone"));
        density_ = zoneDensity * 0.5f;
        bounded = true;
      } else {
        model_.Reset();
        SetFlags(kFlagHidden, true, false);
      }
      break;
    default:
      SetFlags(kFlagHidden, true, false);
      break;
  }
  // Sections without a place keep the origin and no turn.
  if (section.FindValue("Location", true) != nullptr) {
    SetPosition(section.GetVector3("Location", *GetPosition()));
  }
  if (section.FindValue("Rotation", true) != nullptr) {
    const Vector4 q = section.GetVector4("Rotation", Vector4{0.0f, 0.0f, 0.0f, 1.0f});
    SetRotation(Quaternion{q.x, q.y, q.z, q.w});
  }
  const Vector3 colour = section.GetVector3("Color", Vector3{0.0f, 0.0f, 0.0f});
  colour_ = Vector4{colour, 1.0f};
  noiseSpeed_ = static_cast<float>(section.GetFloat("noisespeed", 0.0));
  noiseScale_ = static_cast<float>(section.GetFloat("noisescale", 0.0));
  if (bounded) {
    const BoundingBox bounds = GetBounds();
    const Vector3 extent = bounds.max - bounds.min;
    const float smallest = std::min({extent.x, extent.y, extent.z});
    const float density = static_cast<float>(section.GetFloat("Density", 1.0));
    // A flat volume or a zero Density has no thickness to draw.
    const float distance = smallest / density;
    thicknessDistance_ = std::isfinite(distance) && distance > 0.0f ? distance : 0.0f;
  }
}

FogZone::FogZone(ModelHandle model, float red, float green, float blue, float thicknessDistance)
    : TorvaSceneNode(kKindEffect), model_(std::move(model)) {
  colour_ = Vector4{red, green, blue, 1.0f};
  SetFlags(kFogZoneFlags, true, false);
  thicknessDistance_ = thicknessDistance;
  if (model_ && model_->IsLoaded()) {
    SetBounds(model_->GetBoundingBox());
    SetName("ModelFogZone");
  } else {
    model_.Reset();
    SetFlags(kHiddenModelFlags, true, false);
  }
  density_ = GetWorldSettings().fogZoneDensity * 0.5f;
}

FogZone::~FogZone() = default;

void FogZone::BuildBox(const Vector3& m, const Vector3& M) {
  corners_[0] = Vector3{m.x, m.y, m.z};
  corners_[1] = Vector3{M.x, m.y, m.z};
  corners_[2] = Vector3{M.x, M.y, m.z};
  corners_[3] = Vector3{m.x, M.y, m.z};
  corners_[4] = Vector3{m.x, m.y, M.z};
  corners_[5] = Vector3{M.x, m.y, M.z};
  corners_[6] = Vector3{M.x, M.y, M.z};
  corners_[7] = Vector3{m.x, M.y, M.z};
  boxVertices_.clear();
  boxVertices_.reserve(36);
  for (const auto& face : kFaces) {
    const int b = face[0], c = face[1], d = face[2], e = face[3];
    for (int corner : {e, c, b, e, d, c}) {
      BoxVertex v;
      v.position = corners_[corner];
      boxVertices_.push_back(v);
    }
  }
}

bool FogZone::IsDrawable() const {
  return !TestFlags(kFlagHidden) && std::isfinite(thicknessDistance_) &&
         thicknessDistance_ > kMinThicknessDistance && density_ > 0.0f && (model_ || !boxVertices_.empty());
}

bool FogZone::ContainsPoint(const Matrix4& world, const Vector3& point) const {
  Matrix4 inverse = world;
  inverse.InvertRigid();
  const Vector3 local = inverse.TransformPoint(point);
  if (model_) return model_->ContainsPoint(local);
  const BoundingBox bounds = GetBounds();
  return local.x >= bounds.min.x && local.x <= bounds.max.x && local.y >= bounds.min.y && local.y <= bounds.max.y &&
         local.z >= bounds.min.z && local.z <= bounds.max.z;
}

bool FogZone::ContainsCamera(const Matrix4& world) const {
  TorvaCamera* camera = ActiveCamera();
  if (camera == nullptr) return false;
  Vector3 eye;
  camera->GetEyePosition(eye);
  return ContainsPoint(world, eye);
}

void FogZone::RenderFogZones(const std::vector<FogZone*>& zones) {
  RenderContext* context = GetRenderContext();
  if (context == nullptr) return;
  Matrix4 viewProj;
  Matrix4::Multiply(context->viewMatrix, context->projectionMatrix, viewProj);
  context->SetVertexMatrix(kRegView, context->viewMatrix);
  context->SetVertexMatrix(kRegViewProj, viewProj);
  context->SetSamplerState(0, RenderContext::kSamplerAddressU, kAddressClamp);
  context->SetSamplerState(0, RenderContext::kSamplerAddressV, kAddressClamp);
  SetFogConstants(true);

  for (FogZone* zone : zones) {
    if (zone == nullptr || !zone->IsDrawable()) continue;
    Matrix4 world;
    zone->GetWorldMatrix(world);
    zone->cameraInside_ = zone->ContainsCamera(world);
    if (zone->cameraInside_) {
      zone->Render(world);
      return;
    }
  }
  for (FogZone* zone : zones) {
    if (zone == nullptr || !zone->IsDrawable()) continue;
    Matrix4 world;
    zone->GetWorldMatrix(world);
    zone->Render(world);
  }
}

void FogZone::DrawVolume() {
  if (model_) {
    model_->DrawGeometry(false);
  } else if (RenderContext* context = GetRenderContext()) {
    context->DrawPrimitiveUP(kTriangleList, static_cast<std::uint32_t>(boxVertices_.size()), boxVertices_.data(),
                             sizeof(BoxVertex));
  }
}

void FogZone::RenderFogZoneStencil(int mode) {
  RenderContext* context = GetRenderContext();
  if (context == nullptr) return;
  context->SelectTechnique(kTechniqueBasicNoTexture);
  context->SelectPixelShader(kPixelShaderBasicNoTexture);
  context->SetDefaultTexture(0);
  context->SetRenderState(RenderContext::kStateColorWriteEnable, 0);
  context->SetRenderState(RenderContext::kStateAlphaBlendEnable, RenderContext::kStateOff);
  context->SetCullMode(RenderContext::kCullClockwise);
  context->SetConstColor(0xFFFFFFFFu);
  if (mode == 4) {
    context->SetRenderState(RenderContext::kStateZWriteEnable, RenderContext::kStateOn);
  } else {
    context->SetDepthTest(false);
    context->SetRenderState(RenderContext::kStateZWriteEnable, RenderContext::kStateOff);
  }
  context->SetStencilPreset(mode, 1);
  DrawVolume();
  context->SetDepthTest(true);
  context->SetRenderState(RenderContext::kStateZWriteEnable, RenderContext::kStateOn);
  context->SetRenderState(RenderContext::kStateColorWriteEnable, 15);
  context->SetStencilPreset(4, 0);
  context->SetRenderState(RenderContext::kStateAlphaBlendEnable, RenderContext::kStateOff);
  context->SetCullMode(RenderContext::kCullCounterClockwise);
}

void FogZone::Render(const Matrix4& world) {
  RenderContext* context = GetRenderContext();
  if (context == nullptr || !IsDrawable()) return;
  context->SetVertexMatrix(kRegWorld, world);

  if (GetRenderLayerList().mirrorPass) {
    context->SelectTechnique(kTechniqueBasicNoTexture);
    context->SelectPixelShader(kPixelShaderBasicNoTexture);
    context->SetDefaultTexture(0);
    context->SetRenderState(RenderContext::kStateAlphaBlendEnable, RenderContext::kStateOn);
    context->SetRenderState(RenderContext::kStateSrcBlend, 5);
    context->SetRenderState(RenderContext::kStateDestBlend, 6);
    context->SetConstColorVector({colour_.x, colour_.y, colour_.z, kMirrorAlpha});
    DrawVolume();
    context->SetRenderState(RenderContext::kStateAlphaBlendEnable, RenderContext::kStateOff);
    return;
  }

  // The fog reads the scene's depth while drawing over its colour: without a readable depth
  // buffer there is nothing to measure against.
  RenderTarget* target = context->GetCurrentTarget();
  platform::GpuShaderResourceView* depth = target != nullptr ? target->GetDepthShaderView() : nullptr;
  if (depth == nullptr) return;

  RenderFogZoneStencil(4);
  if (cameraInside_) RenderFogZoneStencil(0);

  TorvaCamera* camera = ActiveCamera();
  const float nearPlane = camera != nullptr ? camera->nearPlane : 0.01f;
  const float farPlane = camera != nullptr ? camera->farPlane : 1000.0f;
  context->SelectTechnique(kTechniqueBasicNoTexture);
  context->SelectPixelShader(kPixelShaderFogZone);
  const float colour[4] = {colour_.x, colour_.y, colour_.z, colour_.w};
  context->SetShaderConstants(kPSConst, kRegFogZoneColour, colour, 1);
  // The size of the target whose depth is sampled, in whole pixels.
  const float params[8] = {static_cast<float>(target->GetWidth()), static_cast<float>(target->GetHeight()),
                           nearPlane, farPlane, density_, 1.0f / thicknessDistance_, 0.0f, 0.0f};
  context->SetShaderConstants(kPSConst, kRegFogZoneParams, params, 2);
  context->SetRenderState(RenderContext::kStateZWriteEnable, RenderContext::kStateOff);
  context->SetRenderState(RenderContext::kStateAlphaBlendEnable, RenderContext::kStateOn);
  context->SetRenderState(RenderContext::kStateSrcBlend, 5);
  context->SetRenderState(RenderContext::kStateDestBlend, static_cast<std::uint32_t>(destBlend_));
  context->SetConstColorVector({0.0f, 1.0f, 0.0f, 1.0f});

  context->SetRenderTarget(target, false, false);
  context->SetTextureView(kDepthSlot, depth);
  context->SetDepthTest(false);

  if (cameraInside_) {
    context->SetDefaultTexture(0);
    context->SetConstColorVector({1.0f, 0.0f, 0.0f, 1.0f});
    const Matrix4 identity;
    context->SetVertexMatrix(kRegViewProj, identity);
    context->SetVertexMatrix(kRegView, identity);
    context->SetVertexMatrix(kRegWorld, identity);
    context->SetRenderState(RenderContext::kStateZFunc, kCompareAlways);
    context->SetStencilPreset(1, 1);
    // The near plane, covered: only where the stencil marks a back face of the volume.
    std::array<BoxVertex, 6> quad;
    const float corners[6][2] = {{-1, 1}, {1, 1}, {1, -1}, {1, -1}, {-1, -1}, {-1, 1}};
    for (int i = 0; i < 6; ++i) quad[i].position = Vector3{corners[i][0], corners[i][1], nearPlane};
    context->DrawPrimitiveUP(kTriangleList, 6, quad.data(), sizeof(BoxVertex));
    context->ClearTextureSlot(kDepthSlot);
    context->SetRenderTarget(target, false, true);
    context->Clear(0, false, false, true);
    context->SetRenderState(RenderContext::kStateZFunc, kCompareLessEqual);
    // The volume's back faces go back into the depth at their place in the view.
    Matrix4 viewProj;
    Matrix4::Multiply(context->viewMatrix, context->projectionMatrix, viewProj);
    context->SetVertexMatrix(kRegView, context->viewMatrix);
    context->SetVertexMatrix(kRegViewProj, viewProj);
    context->SetVertexMatrix(kRegWorld, world);
    RenderFogZoneStencil(4);
  } else {
    DrawVolume();
  }

  context->ClearTextureSlot(kDepthSlot);
  context->SetRenderState(RenderContext::kStateAlphaBlendEnable, RenderContext::kStateOff);
  context->SetRenderState(RenderContext::kStateZWriteEnable, RenderContext::kStateOn);
  context->SetStencilPreset(4, 0);
  context->SetDepthTest(true);
  context->SetRenderTarget(target, false, true);
}
