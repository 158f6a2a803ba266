#include "render/RenderEngineServices.h"

#include "render/TorvaRenderer.h"
#include "world/AnimationCache.h"

std::unique_ptr<RendererService> RenderEngineServices::CreateRenderer() {
  rendererError_.clear();
  auto renderer = std::make_unique<TorvaRenderer>();
  if (!renderer->IsCreated()) {
    rendererError_ = renderer->GetCreationError();
    if (rendererError_.empty()) rendererError_ = "the graphics device could not be created";
    return nullptr;
  }
  return renderer;
}

std::unique_ptr<EngineService> RenderEngineServices::CreateAnimationCache() {
  return std::make_unique<AnimationCache>();
}
