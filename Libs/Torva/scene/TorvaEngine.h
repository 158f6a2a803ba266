#pragma once

// The engine core: the one process-wide object that creates and owns the engine's
// services, keeps the frame clock, pumps the window's events and hands the deferred
// window events to their listeners. The game creates it once, brackets every frame
// with BeginFrame and PumpMessages, leaves its loops when the quit flag is set and
// destroys it last.

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/CriticalSection.h"
#include "scene/DeferredEvent.h"
#include "scene/EngineServices.h"
#include "scene/TorvaDelegate.h"

namespace platform {
class Window;
}
class CollisionBsp;
class CommandLine;
class DebugConsole;
class GameClockSource;
class InputManager;
class ReadScheduler;
class RegionManager;
class RumbleCache;
class SceneManager;
class TorvaCamera;

using KeyboardEvent = TorvaDelegate::Event1<Torva::DeferredKeyboardEvent*>;
using MouseEvent = TorvaDelegate::Event1<Torva::DeferredMouseEvent*>;
using WmMsgProcEvent = TorvaDelegate::Event1<Torva::DeferredWmMsgProcEvent*>;

// The world's collision tree belongs to the engine core but is built by the world
// loader, which hands over the way to free it with it.
using CollisionTreeOwner = std::unique_ptr<CollisionBsp, void (*)(CollisionBsp*)>;

class TorvaEngine {
 public:
  // The name is not used. Makes the engine when none exists and, unless skipStartup,
  // runs the start-up. Returns the engine, null when it cannot be made.
  static TorvaEngine* Create(std::string_view name, bool skipStartup);
  // Shuts the engine down and frees it; the engine pointer is null afterwards.
  static void Destroy();
  static TorvaEngine* Instance() { return instance_; }

  // The process's command line, which the start-up reads for "gamedata". Set it before
  // Create; without one, the start-up sees an empty command line.
  static void SetCommandLine(const CommandLine& commandLine);

  // Set once a quit event is pumped or RequestQuit is called; never cleared.
  static void RequestQuit() { quit_.store(true, std::memory_order_release); }
  static bool IsQuitRequested() { return quit_.load(std::memory_order_acquire); }
  // 1 inside a frame, 0 between frames.
  static int32_t GetFramePhase() { return framePhase_; }
  // The particle system's own pointer to the particle-effect cache; the shutdown clears
  // it before it frees the cache.
  static EngineService* GetParticleCachePointer() { return particleCachePointer_; }
  static void SetParticleCachePointer(EngineService* cache) { particleCachePointer_ = cache; }

  // Start of a frame: phase, frame clock and count, the input manager's frame update,
  // the expiry of debug shapes.
  void BeginFrame();
  // End of a frame: input edges cleared, killed scripts and dead nodes deleted, sound
  // and read-scheduler frames, the window's events handled, then the deferred events
  // dispatched.
  void PumpMessages();

  // The queue owns the event from now on. Safe from any thread; an event queued while
  // the queue is being dispatched is dispatched by the next pump.
  void QueueDeferredEvent(std::unique_ptr<Torva::DeferredEvent> event);
  size_t GetDeferredEventCount() const;

  // The window procedure: one window event, handled as the table of window messages
  // says. Returns the message's result.
  intptr_t HandleWindowMessage(platform::Window* window, uint32_t message, uintptr_t wParam, intptr_t lParam);

  // Add the engine's empty handler to the end of the keyboard or mouse event.
  void BindKeyboardEvent();
  void BindMouseEvent();

  // The window whose events PumpMessages handles; not owned. Null pumps nothing.
  void SetWindow(platform::Window* window) { window_ = window; }
  platform::Window* GetWindow() const { return window_; }

  bool HasFocus() const { return hasFocus_; }
  InputManager* GetInputManager() const { return inputManager_.get(); }
  RendererService* GetRenderer() const { return renderer_.get(); }
  EngineService* GetImmediateRenderer() const { return immediateRenderer_.get(); }
  SceneManager* GetSceneManager() const { return sceneManager_.get(); }
  DebugGeometryService* GetDebugGeometry() const { return debugGeometry_.get(); }
  ReadScheduler* GetReadScheduler() const { return readScheduler_.get(); }
  EngineService* GetAnimationCache() const { return animationCache_.get(); }
  EngineService* GetParticleEffectCache() const { return particleEffectCache_.get(); }
  RumbleCache* GetRumbleCache() const { return rumbleCache_.get(); }
  EngineService* GetMaterialCache() const { return materialCache_.get(); }
  EngineService* GetModelCache() const { return modelCache_.get(); }
  RegionManager* GetRegionManager() const { return regionManager_.get(); }
  SoundService* GetSoundManager() const { return soundManager_.get(); }
  EngineService* GetTextureCache() const { return textureCache_.get(); }

  TorvaCamera* GetActiveCamera() const { return activeCamera_; }
  void SetActiveCamera(TorvaCamera* camera) { activeCamera_ = camera; }

  CollisionBsp* GetWorldCollisionTree() const { return worldCollisionTree_.get(); }
  // Replaces (and frees) the previous tree.
  void SetWorldCollisionTree(CollisionTreeOwner tree);

  double GetFrameStartTime() const { return frameStartTime_; }
  uint32_t GetFrameCount() const { return frameCount_; }
  // From "game:\version.tdf"; both empty when it could not be read.
  const std::string& GetGameName() const { return gameName_; }
  const std::string& GetGameVersion() const { return gameVersion_; }

  KeyboardEvent& GetKeyboardEvent() { return keyboardEvent_; }
  MouseEvent& GetMouseEvent() { return mouseEvent_; }
  WmMsgProcEvent& GetWmMsgProcEvent() { return wmMsgProcEvent_; }

  TorvaEngine(const TorvaEngine&) = delete;
  TorvaEngine& operator=(const TorvaEngine&) = delete;

 private:
  TorvaEngine();
  ~TorvaEngine();

  void Startup();
  void Shutdown();
  void ApplyGameDataOption();
  void ReadVersionFile();
  void DispatchDeferredEvents();

  // The engine's own listeners bound at start-up; they do nothing.
  void OnKeyboardEvent(Torva::DeferredKeyboardEvent* event);
  void OnMouseEvent(Torva::DeferredMouseEvent* event);

  bool started_ = false;
  bool hasFocus_ = false;
  std::unique_ptr<InputManager> inputManager_;
  std::unique_ptr<RendererService> renderer_;
  std::unique_ptr<EngineService> immediateRenderer_;
  std::unique_ptr<SceneManager> sceneManager_;
  std::unique_ptr<DebugGeometryService> debugGeometry_;
  std::unique_ptr<ReadScheduler> readScheduler_;
  std::unique_ptr<EngineService> animationCache_;
  std::unique_ptr<EngineService> particleEffectCache_;
  std::unique_ptr<RumbleCache> rumbleCache_;
  std::unique_ptr<EngineService> materialCache_;
  std::unique_ptr<EngineService> modelCache_;
  std::unique_ptr<RegionManager> regionManager_;
  std::unique_ptr<SoundService> soundManager_;
  std::unique_ptr<EngineService> textureCache_;
  TorvaCamera* activeCamera_ = nullptr;
  CollisionTreeOwner worldCollisionTree_{nullptr, nullptr};
  double frameStartTime_ = 0.0;
  uint32_t frameCount_ = 0;
  std::string gameName_;
  std::string gameVersion_;
  std::vector<std::unique_ptr<Torva::DeferredEvent>> deferredEvents_;
  mutable platform::CriticalSection coreLock_;
  KeyboardEvent keyboardEvent_;
  MouseEvent mouseEvent_;
  WmMsgProcEvent wmMsgProcEvent_;
  platform::Window* window_ = nullptr;
  // The input manager's clock as the scene sees it.
  std::unique_ptr<GameClockSource> gameClock_;

  static inline TorvaEngine* instance_ = nullptr;
  static inline std::atomic<bool> quit_{false};
  static inline int32_t framePhase_ = 0;
  static inline EngineService* particleCachePointer_ = nullptr;
};

// The game window's procedure: the engine's HandleWindowMessage, 0 when there is no engine.
intptr_t TorvaWindowProc(platform::Window* window, uint32_t message, uintptr_t wParam, intptr_t lParam);

// The engine's input manager, or null when there is no engine.
InputManager* GetEngineInput();

// The optional debug console; nothing creates one, so it is always null.
DebugConsole* GetDebugConsole();
