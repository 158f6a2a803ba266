#include "scene/TorvaEngine.h"

#include <new>
#include <utility>

#include "foundation/CommandLine.h"
#include "foundation/CoreSystem.h"
#include "foundation/FileSystem.h"
#include "foundation/ReadScheduler.h"
#include "foundation/TextData.h"
#include "platform/Window.h"
#include "platform/WindowEvent.h"
#include "scene/InputManager.h"
#include "scene/NodeTypeRegistry.h"
#include "scene/RegionManager.h"
#include "scene/RumbleCache.h"
#include "scene/SceneManager.h"
#include "scene/SceneServices.h"
#include "scene/ScriptManager.h"

namespace {

// The command line the start-up reads; main sets it before the engine is made.
CommandLine& ProcessCommandLine() {
  static CommandLine commandLine(std::string_view{});
  return commandLine;
}

// A member that cannot be made stays empty and the start-up goes on.
template <class Make>
auto TryCreate(Make&& make) -> decltype(make()) {
  try {
    return make();
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

// The scene's timed messages and pauses run on the input manager's game clock.
class InputGameClock final : public GameClockSource {
 public:
  explicit InputGameClock(const InputManager& input) : input_(input) {}
  float GetGameTime() const override { return input_.gameTimeF; }
  bool IsPaused() const override { return input_.paused; }

 private:
  const InputManager& input_;
};

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i) {
    char a = text[i];
    char b = prefix[i];
    if (a >= 'A' && a <= 'Z') a = static_cast<char>(a - 'A' + 'a');
    if (b >= 'A' && b <= 'Z') b = static_cast<char>(b - 'A' + 'a');
    if (a != b) return false;
  }
  return true;
}

}  // namespace

TorvaEngine::TorvaEngine() { instance_ = this; }

TorvaEngine::~TorvaEngine() = default;

TorvaEngine* TorvaEngine::Create(std::string_view /*name*/, bool skipStartup) {
  if (instance_ == nullptr) {
    // The constructor stores the engine pointer, so members built by the start-up
    // already reach the engine.
    if (new (std::nothrow) TorvaEngine() == nullptr) return nullptr;
  }
  if (!skipStartup && !instance_->started_) {
    instance_->started_ = true;
    instance_->Startup();
  }
  return instance_;
}

void TorvaEngine::Destroy() {
  if (instance_ != nullptr) {
    instance_->Shutdown();
    delete instance_;
  }
  instance_ = nullptr;
}

void TorvaEngine::SetCommandLine(const CommandLine& commandLine) { ProcessCommandLine() = commandLine; }

void TorvaEngine::Startup() {
  ApplyGameDataOption();

  EngineServices& services = EngineServices::Get();
  inputManager_ = TryCreate([] { return std::make_unique<InputManager>(); });
  if (inputManager_ != nullptr) {
    gameClock_ = TryCreate([&] { return std::make_unique<InputGameClock>(*inputManager_); });
    SceneServices::SetGameClock(gameClock_.get());
  }
  renderer_ = TryCreate([&] { return services.CreateRenderer(); });
  // The renderer opens the game window; without a window of its own the engine pumps that one.
  if (window_ == nullptr && renderer_ != nullptr) window_ = renderer_->GetWindow();
  debugGeometry_ = TryCreate([&] { return services.CreateDebugGeometry(); });
  immediateRenderer_ = TryCreate([&] { return services.CreateImmediateRenderer(); });
  readScheduler_ = TryCreate([] { return std::make_unique<ReadScheduler>(); });
  textureCache_ = TryCreate([&] { return services.CreateTextureCache(); });
  materialCache_ = TryCreate([&] { return services.CreateMaterialCache(); });
  modelCache_ = TryCreate([&] { return services.CreateModelCache(); });
  animationCache_ = TryCreate([&] { return services.CreateAnimationCache(); });
  soundManager_ = TryCreate([&] { return services.CreateSoundManager(); });
  regionManager_ = TryCreate([] { return std::make_unique<RegionManager>(); });
  particleEffectCache_ = TryCreate([&] { return services.CreateParticleEffectCache(); });
  rumbleCache_ = TryCreate([] { return std::make_unique<RumbleCache>(); });
  sceneManager_ = TryCreate([] { return std::make_unique<SceneManager>(); });
  if (sceneManager_ != nullptr) SceneServices::SetSceneManager(sceneManager_.get());

  BindKeyboardEvent();
  BindMouseEvent();

  ReadVersionFile();
}

// "-gamedata <folder>": any option whose first eight letters are "gamedata", in any
// case, makes the first positional argument the data root. A value written as
// "-gamedata=<folder>" is not read.
void TorvaEngine::ApplyGameDataOption() {
  const CommandLine& commandLine = ProcessCommandLine();
  for (const std::string& option : commandLine.GetOptionTexts()) {
    if (!StartsWithNoCase(option, "gamedata")) continue;
    if (!commandLine.GetArguments().empty()) {
      GetFileSystem().SetDataRoot(commandLine.GetArguments().front());
    }
  }
}

void TorvaEngine::ReadVersionFile() {
  TextData version;
  if (!version.LoadFile("game:\\version.tdf")) return;
  gameName_ = version.GetString("GameName", "Untitled");
  gameVersion_ = version.GetString("GameVersionPC", "0.0.0") + " (FINAL)";
}

void TorvaEngine::Shutdown() {
  particleCachePointer_ = nullptr;
  particleEffectCache_.reset();
  rumbleCache_.reset();
  regionManager_.reset();
  EngineServices& services = EngineServices::Get();
  services.FreeMusicStreamers();
  soundManager_.reset();
  sceneManager_.reset();
  modelCache_.reset();
  materialCache_.reset();
  services.UnloadAllFonts();
  textureCache_.reset();
  animationCache_.reset();
  worldCollisionTree_.reset();
  debugGeometry_.reset();
  // Both must outlive the last frame and the caches' reads, and the immediate-mode
  // renderer draws through the device.
  immediateRenderer_.reset();
  readScheduler_.reset();
  if (renderer_ != nullptr && window_ == renderer_->GetWindow()) window_ = nullptr;  // goes with the renderer
  renderer_.reset();
  if (gameClock_ != nullptr && &SceneServices::GetGameClock() == gameClock_.get()) {
    SceneServices::SetGameClock(nullptr);
  }
  gameClock_.reset();
  inputManager_.reset();

  keyboardEvent_.Clear();
  mouseEvent_.Clear();
  wmMsgProcEvent_.Clear();
  {
    platform::ScopedCriticalSection lock(coreLock_);
    deferredEvents_.clear();
    deferredEvents_.shrink_to_fit();
  }
  gameVersion_.clear();
  gameName_.clear();
}

void TorvaEngine::BeginFrame() {
  ++framePhase_;
  const double now = GetSeconds();
  ++frameCount_;
  frameStartTime_ = now;
  if (inputManager_ != nullptr) inputManager_->UpdateFrame();
  if (debugGeometry_ != nullptr) debugGeometry_->ExpireShapes();
}

void TorvaEngine::PumpMessages() {
  --framePhase_;
  if (inputManager_ != nullptr) inputManager_->ClearFrameEdges();

  ScriptManager::Instance().FlushDeletes();
  NodeTypeRegistry::Instance().FlushPendingDeletes();

  if (soundManager_ != nullptr) soundManager_->Update();
  if (readScheduler_ != nullptr) readScheduler_->Update();

  // Every waiting event; a quit in the middle of a burst still lets the rest through.
  // (There is no title-bar press to pause the sounds on: the window system keeps it.)
  if (window_ != nullptr) {
    platform::WindowEvent event;
    while (window_->PollEvent(event)) {
      if (event.message == platform::WM_QUIT) {
        RequestQuit();
        continue;
      }
      TorvaWindowProc(window_, event.message, event.wParam, event.lParam);
    }
  }

  DispatchDeferredEvents();
}

void TorvaEngine::DispatchDeferredEvents() {
  platform::ScopedCriticalSection lock(coreLock_);
  // The batch is taken out first: a listener may queue more, which the next pump gets.
  std::vector<std::unique_ptr<Torva::DeferredEvent>> batch;
  batch.swap(deferredEvents_);
  for (std::unique_ptr<Torva::DeferredEvent>& event : batch) {
    switch (event->kind) {
      case Torva::kDeferredKeyboard:
        keyboardEvent_.Invoke(static_cast<Torva::DeferredKeyboardEvent*>(event.get()));
        break;
      case Torva::kDeferredMouse:
        mouseEvent_.Invoke(static_cast<Torva::DeferredMouseEvent*>(event.get()));
        break;
      case Torva::kDeferredDisplayChanged:
        DispatchDisplayChanged(static_cast<DeferredDisplayChangedEvent*>(event.get()));
        break;
      case Torva::kDeferredWmMsgProc:
        wmMsgProcEvent_.Invoke(static_cast<Torva::DeferredWmMsgProcEvent*>(event.get()));
        break;
      default:
        break;
    }
    event.reset();
  }
}

void TorvaEngine::QueueDeferredEvent(std::unique_ptr<Torva::DeferredEvent> event) {
  if (event == nullptr) return;
  platform::ScopedCriticalSection lock(coreLock_);
  deferredEvents_.push_back(std::move(event));
}

size_t TorvaEngine::GetDeferredEventCount() const {
  platform::ScopedCriticalSection lock(coreLock_);
  return deferredEvents_.size();
}

intptr_t TorvaEngine::HandleWindowMessage(platform::Window* window, uint32_t message, uintptr_t wParam,
                                          intptr_t lParam) {
  using namespace platform;
  switch (message) {
    case WM_DESTROY:
      if (window != nullptr) window->PostEvent(MakeSimpleEvent(WM_QUIT));
      return 0;
    case WM_CLOSE:
      // Closing destroys the game window, as the window system's default handling does.
      return HandleWindowMessage(window, WM_DESTROY, 0, 0);
    case WM_MOVE:
    case WM_SIZE:
      if (renderer_ != nullptr) renderer_->OnWindowMessage(window, message, wParam, lParam);
      return 0;
    case WM_SETFOCUS:
      hasFocus_ = true;
      if (inputManager_ != nullptr) inputManager_->OnFocusChanged();
      return 0;
    case WM_KILLFOCUS:
      hasFocus_ = false;
      if (inputManager_ != nullptr) inputManager_->OnFocusChanged();
      if (window != nullptr && window->GetStyle() == WindowStyle::FullScreen) window->Minimise();
      return 0;
    case WM_PAINT:
      return 0;
    case WM_KEYDOWN:
      // Control keys on their press; printable keys arrive as characters instead.
      if (wParam < 32) {
        QueueDeferredEvent(std::make_unique<Torva::DeferredKeyboardEvent>(
            static_cast<int32_t>(wParam), Torva::DeferredKeyboardEvent::kPress));
      }
      break;
    case WM_KEYUP:
      QueueDeferredEvent(std::make_unique<Torva::DeferredKeyboardEvent>(
          static_cast<int32_t>(wParam), Torva::DeferredKeyboardEvent::kRelease));
      break;
    case WM_CHAR:
      if (wParam >= 32) {
        QueueDeferredEvent(std::make_unique<Torva::DeferredKeyboardEvent>(
            static_cast<int32_t>(wParam), Torva::DeferredKeyboardEvent::kPress));
      }
      break;
    case WM_MOUSEMOVE:
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP:
    case WM_MBUTTONDOWN:
    case WM_MBUTTONUP:
    case WM_MOUSEWHEEL:
      // The window system reports the mouse leaving by itself (WM_MOUSELEAVE), so no
      // timer polls the cursor.
      break;
    case WM_MOUSELEAVE:
    default:
      return 0;
  }
  return inputManager_ != nullptr ? inputManager_->HandleWindowMessage(window, message, wParam, lParam) : 0;
}

void TorvaEngine::BindKeyboardEvent() { keyboardEvent_.Add(KeyboardEvent::DelegateType(this, &TorvaEngine::OnKeyboardEvent)); }

void TorvaEngine::BindMouseEvent() { mouseEvent_.Add(MouseEvent::DelegateType(this, &TorvaEngine::OnMouseEvent)); }

void TorvaEngine::OnKeyboardEvent(Torva::DeferredKeyboardEvent* /*event*/) {}

void TorvaEngine::OnMouseEvent(Torva::DeferredMouseEvent* /*event*/) {}

void TorvaEngine::SetWorldCollisionTree(CollisionTreeOwner tree) { worldCollisionTree_ = std::move(tree); }

intptr_t TorvaWindowProc(platform::Window* window, uint32_t message, uintptr_t wParam, intptr_t lParam) {
  TorvaEngine* engine = TorvaEngine::Instance();
  return engine != nullptr ? engine->HandleWindowMessage(window, message, wParam, lParam) : 0;
}

DebugConsole* GetDebugConsole() { return nullptr; }

InputManager* GetEngineInput() {
  TorvaEngine* engine = TorvaEngine::Instance();
  return engine != nullptr ? engine->GetInputManager() : nullptr;
}
