#include "render/effects/TorvaSky.h"

#include <algorithm>
#include <cmath>

#include "render/shaders/BuiltInShaders.h"
#include "render/models/GatorModel.h"
#include "render/models/ModelDrawRequest.h"
#include "render/device/RenderContext.h"
#include "render/shaders/ShaderConstants.h"
#include "render/device/TorvaRenderer.h"
#include "scene/SceneServices.h"
#include "scene/TorvaCamera.h"
#include "scene/TorvaEngine.h"

namespace {

constexpr int kRegMatViewProj = 0;
constexpr int kRegCloudOffset = 20;
constexpr int kRegUVScroll = 21;

constexpr std::uint32_t kSkyDrawFlags = kDrawKeepDepthWrite | kDrawFogOff;
constexpr std::uint32_t kDayNightFlags =
    kDrawKeepDepthWrite | kDrawKeepTechnique | kDrawKeepPixelShader | kDrawFogOff | kDrawKeepMatrices;
constexpr std::uint32_t kCloudFlags = kDrawKeepTechnique | kDrawKeepPixelShader;
// The bottom plane floats a little above the sky's centre.
constexpr float kBottomPlaneLift = 1.0f;

bool skyEnabled = false;

// Into [0, 1), negative speeds included.
float Wrap(double value) { return static_cast<float>(value - std::floor(value)); }

void UploadCloudConstants(RenderContext& context, const float cloudOffset[4], const float uvScroll[4]) {
  context.SetShaderConstants(kVSConst, kRegCloudOffset, cloudOffset, 1);
  context.SetShaderConstants(kVSConst, kRegUVScroll, uvScroll, 1);
}

}  // namespace

TorvaSky::TorvaSky(const ModelHandle& sky, const ModelHandle& bottomPlane, const ModelHandle& topPlane)
    : TorvaSceneNode(kKindSky), skyModel(sky), bottomCloudPlane(bottomPlane), topCloudPlane(topPlane) {
  SetFlags(kSkyFlags, true, false);
  if (skyModel) SetName(skyModel->name);
}

TorvaSky::~TorvaSky() {
  skyModel.Reset();
  bottomCloudPlane.Reset();
  topCloudPlane.Reset();
}

void SetSkyEnabled(bool enabled) { skyEnabled = enabled; }
bool IsSkyEnabled() { return skyEnabled; }

const std::vector<Matrix4>& GrowPosePalette(std::size_t count) {
  static std::vector<Matrix4> palette;
  if (palette.size() < count) palette.resize(count);  // Matrix4 starts as the identity
  return palette;
}

void RenderSky(TorvaSky& sky) {
  if (!sky.skyModel || !skyEnabled) return;
  RenderContext* context = GetRenderContext();
  if (context == nullptr) return;
  const GatorModel& model = *sky.skyModel;

  const std::size_t boneCount = model.GetBoneCount();
  const std::vector<Matrix4>& palette = GrowPosePalette(boneCount);

  // A model with no extent has no distance to scale to.
  const BoundingBox& box = model.GetBoundingBox();
  const float reach = std::max(std::sqrt(box.min.LengthSquared()), std::sqrt(box.max.LengthSquared()));
  if (!(reach > 0.0f) || !std::isfinite(reach)) return;
  const float scale = TorvaSky::kSkyDistance / reach;

  // Only the camera's position counts: the sky turns with nothing.
  TorvaEngine* engine = TorvaEngine::Instance();
  TorvaCamera* camera = engine != nullptr ? engine->GetActiveCamera() : nullptr;
  const Vector3 eye = camera != nullptr ? camera->GetWorldPosition() : Vector3();
  Matrix4 world;
  world.m[0][0] = scale;
  world.m[1][1] = scale;
  world.m[2][2] = scale;
  world.m[3][0] = eye.x;
  world.m[3][1] = eye.y;
  world.m[3][2] = eye.z;

  context->SetSamplerState(0, RenderContext::kSamplerAddressV, platform::GpuTextureAddress::Clamp);
  const bool depthTest = context->SetDepthTest(false);

  ModelDrawRequest request;
  InitModelDrawRequest(request);
  request.world = &world;
  request.pose = std::span<const Matrix4>(palette.data(), boneCount);

  if (sky.dayNight) {
    context->SelectTechnique(kTechniqueDayNightSky);
    context->SelectPixelShader(kPixelShaderBasicTwoTexture);
    request.drawFlags = kDayNightFlags;
    // The view without its translation: the sky sits at the eye.
    Matrix4 view = context->viewMatrix;
    view.m[3][0] = 0.0f;
    view.m[3][1] = 0.0f;
    view.m[3][2] = 0.0f;
    view.m[3][3] = 1.0f;
    Matrix4 viewProjection;
    Matrix4::Multiply(view, context->projectionMatrix, viewProjection);
    context->SetVertexMatrix(kRegMatViewProj, viewProjection);
    const float uvScroll[4] = {sky.dayNightPhase, 0.0f, 0.0f, 0.0f};
    context->SetShaderConstants(kVSConst, kRegUVScroll, uvScroll, 1);
    model.Draw(request);
  } else {
    request.drawFlags = kSkyDrawFlags;
    model.Draw(request);

    // SetCullMode swaps clockwise and counter-clockwise itself in a mirror pass, so asking
    // for counter-clockwise there gives the clockwise culling the flipped pass needs.
    context->SetCullMode(context->GetMirror() ? RenderContext::kCullCounterClockwise : RenderContext::kCullNone);
    const double t = static_cast<double>(SceneServices::GetGameClock().GetGameTime()) * 0.001;
    const float cloudOffset[4] = {0.0f, sky.cloudOffset, 0.0f, scale};

    const float bottomScroll[4] = {Wrap(sky.bottomScrollSpeed[0] * t), Wrap(sky.bottomScrollSpeed[1] * t),
                                   sky.cloudTiling[0], sky.cloudTiling[1]};
    if (sky.bottomCloudPlane) {
      request.pose = {};
      request.drawFlags = kCloudFlags;
      context->SelectTechnique(kTechniqueCloudLayer);
      context->SelectPixelShader(kPixelShaderBasicOneTexture);
      UploadCloudConstants(*context, cloudOffset, bottomScroll);
      world.m[3][1] += kBottomPlaneLift;
      sky.bottomCloudPlane->Draw(request);
    }

    const float topScroll[4] = {Wrap(sky.topScrollSpeed[0] * t), Wrap(sky.topScrollSpeed[1] * t),
                                sky.cloudTiling[0], sky.cloudTiling[1]};
    if (sky.topCloudPlane) {
      context->SelectTechnique(kTechniqueCloudLayer);
      UploadCloudConstants(*context, cloudOffset, topScroll);
      sky.topCloudPlane->Draw(request);
    }
  }

  context->SetCullMode(RenderContext::kCullCounterClockwise);
  context->SetDepthTest(depthTest);
  context->SetSamplerState(0, RenderContext::kSamplerAddressV, platform::GpuTextureAddress::Wrap);
}
