#include "render/device/RenderEngineServices.h"

#include <cstdint>

#include "platform/AudioDevice.h"
#include "render/scene/DebugGeometrySet.h"
#include "render/effects/EnvironmentCapture.h"
#include "render/effects/GatorEffectServices.h"
#include "render/models/GatorNode.h"
#include "render/models/GatorNodeEventActions.h"
#include "render/device/CRenderImmMode.h"
#include "render/lights/LightLists.h"
#include "render/assets/MaterialCache.h"
#include "render/models/ModelCache.h"
#include "render/scene/SceneRenderer.h"
#include "render/device/RenderLayerList.h"
#include "render/device/RendererSceneSource.h"
#include "render/assets/TextureCache.h"
#include "render/device/TorvaRenderer.h"
#include "render/world/SceneRenderList.h"
#include "scene/SceneServices.h"
#include "scene/SoundManager.h"
#include "scene/SoundNode.h"
#include "world/AnimationCache.h"
#include "world/AnimationInstance.h"

std::unique_ptr<RendererService> RenderEngineServices::CreateRenderer() {
  rendererError_.clear();
  auto renderer = std::make_unique<TorvaRenderer>();
  if (!renderer->IsCreated()) {
    rendererError_ = renderer->GetCreationError();
    if (rendererError_.empty()) rendererError_ = "the graphics device could not be created";
    return nullptr;
  }
  // Reads whichever renderer is current, so one source serves every renderer.
  static RendererSceneSource sceneSource;
  SceneServices::SetRenderSource(&sceneSource);
  InstallSceneRender();
  // Each loaded world draws through its own scene renderer on the scene layer.
  GetRenderLayerList().SetSceneRendererFactory(
      [](SceneManager&) -> std::unique_ptr<SceneRendererInterface> { return std::make_unique<SceneRenderer>(0); });
  return renderer;
}

std::unique_ptr<EngineService> RenderEngineServices::CreateAnimationCache() {
  // Cameras and other scene code play clips through animation instances.
  AnimationInstance::InstallSceneFactory();
  return std::make_unique<AnimationCache>();
}

std::unique_ptr<DebugGeometryService> RenderEngineServices::CreateDebugGeometry() {
  auto set = std::make_unique<DebugGeometrySet>();
  // Region outlines draw into it while it lives.
  RegionTrigger::SetDebugGeometry(&set->ForRegions());
  return set;
}

std::unique_ptr<EngineService> RenderEngineServices::CreateImmediateRenderer() {
  auto immediate = std::make_unique<plix::CRenderImmMode>(nullptr);
  SetLightDebugDrawer(immediate.get());  // cleared again by its destructor
  return immediate;
}

void RenderEngineServices::UnloadAllFonts() {
  if (plix::CRenderImmMode* immediate = plix::GetImmediateRenderer()) immediate->ReleaseFontPacks();
}

std::unique_ptr<EngineService> RenderEngineServices::CreateTextureCache() {
  return std::make_unique<TextureCache>();
}

std::unique_ptr<EngineService> RenderEngineServices::CreateMaterialCache() {
  // Materials with a captured environment map render it through the world's scene renderer.
  MaterialCache::SetEnvironmentMapCapture(&CaptureEnvironmentMap);
  return std::make_unique<MaterialCache>();
}

std::unique_ptr<EngineService> RenderEngineServices::CreateModelCache() {
  // Animation events that swap textures, start effects or trigger lights act on model nodes.
  static GatorNodeEventActions modelEventActions;
  AnimationInstance::SetEventActions(&modelEventActions);
  // Their blob shadows (and effects) come from the one effect-services object.
  GatorNode::SetServices(&GatorEffectServices::Instance());
  return std::make_unique<ModelCache>();
}

std::unique_ptr<SoundService> RenderEngineServices::CreateSoundManager() {
  // Sound nodes can follow the bones of model nodes.
  SoundNode::SetBoneSource([](TorvaSceneNode* node, std::int32_t bone, Quaternion& rotation, Vector3& position) {
    const auto* model = dynamic_cast<const GatorNode*>(node);
    return model != nullptr && model->GetBoneTransform(bone, rotation, position);
  });
  const bool headless = TorvaRenderer::GetBackend() == platform::GpuBackend::Headless;
  return std::make_unique<SoundManager>(platform::AudioDevice::Create(headless));
}
