#pragma once

// The engine core's members that later subsystems build (renderer, immediate-mode
// renderer, debug geometry, asset caches, sound, particle effects), reached through
// one factory. Each seam carries only what the engine core itself calls; a cache member
// is also an AssetCache, which the area load reaches by a cross-cast. Until a subsystem
// fills its seam the default factory makes nothing: the member stays empty, exactly as
// after a failed allocation, and the engine skips it.

#include <cstdint>
#include <memory>

namespace platform {
class Window;
}

// An owned member the engine core only creates and destroys.
class EngineService {
 public:
  virtual ~EngineService() = default;
};

// What the engine core asks of the renderer (graphics device and window).
class RendererService : public EngineService {
 public:
  // WM_MOVE, WM_SIZE and WM_SIZING: display changes and the minimised state.
  virtual void OnWindowMessage(platform::Window* window, uint32_t message, uintptr_t wParam, intptr_t lParam) = 0;
  // The game window when the renderer owns it; the engine pumps its events.
  virtual platform::Window* GetWindow() const { return nullptr; }
};

class DebugGeometryService : public EngineService {
 public:
  // Drops the shapes whose expiry time has passed.
  virtual void ExpireShapes() = 0;
};

class SoundService : public EngineService {
 public:
  // The per-frame work of the sound manager.
  virtual void Update() = 0;
};

// Makes the engine core's members in its start-up and reaches the game core's two
// shutdown services. Install a subclass before TorvaEngine::Create to provide a service.
class EngineServices {
 public:
  virtual ~EngineServices() = default;

  virtual std::unique_ptr<RendererService> CreateRenderer() { return nullptr; }  // none yet
  virtual std::unique_ptr<DebugGeometryService> CreateDebugGeometry() { return nullptr; }  // none yet
  virtual std::unique_ptr<EngineService> CreateImmediateRenderer() { return nullptr; }  // none yet
  virtual std::unique_ptr<EngineService> CreateTextureCache() { return nullptr; }  // none yet
  virtual std::unique_ptr<EngineService> CreateMaterialCache() { return nullptr; }  // none yet
  virtual std::unique_ptr<EngineService> CreateModelCache() { return nullptr; }  // none yet
  // An asset cache of ".anim" clips.
  virtual std::unique_ptr<EngineService> CreateAnimationCache() { return nullptr; }  // none yet
  virtual std::unique_ptr<SoundService> CreateSoundManager() { return nullptr; }  // none yet
  virtual std::unique_ptr<EngineService> CreateParticleEffectCache() { return nullptr; }  // none yet

  // The music manager's pair of streamers, freed before the sound manager goes.
  virtual void FreeMusicStreamers() {}  // no music manager yet: nothing to free
  // Every loaded font, freed between the material and the texture caches.
  virtual void UnloadAllFonts() {}  // no font manager yet: nothing to free

  // The factory TorvaEngine's start-up and shutdown use; the default one when none is
  // installed. The installed factory must outlive the engine.
  static EngineServices& Get();
  static void Install(EngineServices* services);
};
