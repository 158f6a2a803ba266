#pragma once

#include <memory>
#include <string>

#include "scene/EngineServices.h"

// The engine's services with the renderer filled in: CreateRenderer makes the TorvaRenderer
// on the backend chosen with TorvaRenderer::SetBackend, and answers null when no device can
// be made, keeping the reason for the caller to report. The renderer's caches and the debug
// shapes come with it, and the scene reaches the renderer's sizes through its render seam.
class RenderEngineServices : public EngineServices {
public:
  std::unique_ptr<RendererService> CreateRenderer() override;
  std::unique_ptr<DebugGeometryService> CreateDebugGeometry() override;
  // It draws the light debug display's volumes.
  std::unique_ptr<EngineService> CreateImmediateRenderer() override;
  // Both caches need the renderer's device: the engine makes them after the renderer.
  std::unique_ptr<EngineService> CreateTextureCache() override;
  std::unique_ptr<EngineService> CreateMaterialCache() override;
  std::unique_ptr<EngineService> CreateModelCache() override;
  std::unique_ptr<EngineService> CreateAnimationCache() override;
  // On the audio device that goes with the renderer's backend (no sound card when headless).
  std::unique_ptr<SoundService> CreateSoundManager() override;
  // The immediate-mode renderer's fonts.
  void UnloadAllFonts() override;

  // Why the last CreateRenderer answered null; empty after a success.
  const std::string& GetRendererError() const { return rendererError_; }

private:
  std::string rendererError_;
};
