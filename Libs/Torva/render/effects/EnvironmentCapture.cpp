#include "render/effects/EnvironmentCapture.h"

#include "foundation/math/Vector3.h"
#include "platform/GpuDevice.h"
#include "render/lights/LightLists.h"
#include "render/device/RenderContext.h"
#include "render/device/RenderLayerList.h"
#include "render/assets/TextureCache.h"
#include "render/device/TorvaRenderer.h"
#include "scene/SceneManager.h"
#include "scene/TorvaCamera.h"
#include "scene/TorvaEngine.h"

namespace {

constexpr float kCubeFieldOfView = 1.5707964f;
// The map slot of the environment cube.
constexpr int kEnvironmentMap = 6;
// Scene-renderer flag: draw the screen-space list.
constexpr std::uint32_t kDrawScreenSpaceList = 0x200;
// The heat shimmer bends a copy of the bound target, which a face's own target is not: the
// faces leave it out with the screen-space list.
constexpr std::uint32_t kDrawHeatShimmer = 0x1000;
constexpr std::uint32_t kLeftOutOfFaces = kDrawScreenSpaceList | kDrawHeatShimmer;

// +X, -X, +Y, -Y, +Z, -Z.
const Vector3 kFaceDirections[CubeRenderTargets::kFaceCount] = {
    {1.0f, 0.0f, 0.0f}, {-1.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f},
    {0.0f, -1.0f, 0.0f}, {0.0f, 0.0f, 1.0f}, {0.0f, 0.0f, -1.0f},
};

Vector3 FaceUp(int face) {
  if (face == 2) return {0.0f, 0.0f, -1.0f};
  if (face == 3) return {0.0f, 0.0f, 1.0f};
  return {0.0f, 1.0f, 0.0f};
}

CubeRenderTargets* CubeTargets(TextureAsset& cube) {
  TextureData* data = cube.staticPart.get();
  return data != nullptr && data->isCube ? data->renderTargets.get() : nullptr;
}

}  // namespace

bool BindCubeFace(TextureAsset& cube, int face) {
  RenderContext* context = GetRenderContext();
  CubeRenderTargets* targets = CubeTargets(cube);
  if (context == nullptr || targets == nullptr || face < 0 || face >= CubeRenderTargets::kFaceCount) return false;
  platform::GpuDeviceContext* device = context->GetDeviceContext();
  platform::GpuRenderTargetView* colour = targets->faceViews[face].get();
  if (device == nullptr || colour == nullptr) return false;
  // One slice of depth to go with one slice of colour; it is cleared for every face.
  platform::GpuDepthStencilView* depth = targets->depthFaceView.get();

  device->Flush();
  platform::GpuViewport viewport;
  viewport.width = static_cast<float>(cube.staticPart->width);
  viewport.height = static_cast<float>(cube.staticPart->height);
  device->RSSetViewports(1, &viewport);
  const float black[4] = {0.0f, 0.0f, 0.0f, 1.0f};
  device->ClearRenderTargetView(colour, black);
  if (depth != nullptr) device->ClearDepthStencilView(depth, platform::GpuClear::Depth, 1.0f, 0);
  device->OMSetRenderTargets(1, &colour, depth);
  return true;
}

void RenderCubeFace(int face, TorvaCamera& camera, TextureAsset& cube) {
  if (face < 0 || face >= CubeRenderTargets::kFaceCount) return;
  camera.SetRotationFromDirection(kFaceDirections[face]);
  camera.SetUpVector(FaceUp(face));
  camera.InvalidateWorldTransform();
  if (!BindCubeFace(cube, face)) return;

  RenderContext* context = GetRenderContext();
  camera.GetViewMatrix(context->viewMatrix);
  context->projectionMatrix = camera.GetProjectionMatrix();
  context->projectionZw = context->projectionMatrix.m[2][3];

  RenderLayerList& layers = GetRenderLayerList();
  SceneRendererInterface* sceneRenderer = layers.GetSceneRenderer();
  SceneManager* scene = layers.GetScene();
  RootNode* root = scene != nullptr ? scene->GetRoot() : nullptr;
  if (sceneRenderer == nullptr || root == nullptr) return;
  sceneRenderer->SetView(&camera, root);
  sceneRenderer->Render();
}

TextureHandle CaptureEnvironmentMap(std::uint32_t size, const Vector3& position) {
  TextureCache* cache = GetTextureCache();
  if (cache == nullptr) return TextureHandle();
  TextureHandle cube = cache->CreateCustomCubemap(size);
  if (!cube || CubeTargets(*cube) == nullptr) return TextureHandle();
  TorvaRenderer* renderer = GetRenderer();
  RenderContext* context = GetRenderContext();
  if (renderer == nullptr || context == nullptr) return cube;

  TorvaCamera camera;
  camera.SetPosition(position);
  camera.SetFieldOfView(kCubeFieldOfView);
  camera.SetAspectRatio(1.0f);

  const bool shadows = AreRealTimeShadowsEnabled();
  SetRealTimeShadowsEnabled(false);
  TorvaEngine* engine = TorvaEngine::Instance();
  TorvaCamera* previousCamera = engine != nullptr ? engine->GetActiveCamera() : nullptr;
  if (engine != nullptr) engine->SetActiveCamera(&camera);

  const bool depthTest = context->SetDepthTest(true);
  const int cullMode = context->SetCullMode(RenderContext::kCullCounterClockwise);
  const bool environmentMap = context->mapEnabled[kEnvironmentMap];
  renderer->BindSceneTarget();
  // The reset turns every map back on, so the cube map goes off after it: the faces must
  // not sample a cube map (least of all this one).
  context->ResetState();
  context->SetDepthTest(true);
  context->SetCullMode(RenderContext::kCullCounterClockwise);
  context->mapEnabled[kEnvironmentMap] = false;

  SceneRendererInterface* sceneRenderer = GetRenderLayerList().GetSceneRenderer();
  const std::uint32_t flags = sceneRenderer != nullptr ? sceneRenderer->GetRenderFlags() : 0;
  if (sceneRenderer != nullptr) sceneRenderer->SetRenderFlags(flags & ~kLeftOutOfFaces);
  for (int face = 0; face < CubeRenderTargets::kFaceCount; ++face) RenderCubeFace(face, camera, *cube);
  if (sceneRenderer != nullptr) {
    sceneRenderer->SetRenderFlags(sceneRenderer->GetRenderFlags() | (flags & kLeftOutOfFaces));
  }

  if (engine != nullptr) engine->SetActiveCamera(previousCamera);
  context->ResetState();
  renderer->BindSceneTarget();
  SetRealTimeShadowsEnabled(shadows);
  context->SetDepthTest(depthTest);
  context->SetCullMode(cullMode);
  context->mapEnabled[kEnvironmentMap] = environmentMap;
  return cube;
}
