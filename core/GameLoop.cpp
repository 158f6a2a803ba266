/*
 * Runs a level frame by frame: RunLevelFrame begins the engine frame, has ChooseActiveDevice pick
 * a device from the fresh poll, updates the game, renders the layers and then decides whether to
 * go on. UpdateGame settles a due respawn before it updates the scene, cameras, interface and
 * music, and its false result leads to GameOver. The two idle times carry the device choice from
 * frame to frame, while the caller's GameRun and FrameRateWindow hold the frame counts.
 * BeginLevelFrames must come before a level's first frame, and the drawing functions here run only
 * once RegisterRenderLayers has added them.
 */
#include "core/GameLoop.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "core/AchievementsManager.h"
#include "core/FrameworkInterface.h"
#include "core/GameUiInterface.h"
#include "core/HeroInterface.h"
#include "core/LevelManager.h"
#include "core/CutsceneMusic.h"
#include "core/MusicManager.h"
#include "core/TaddoGameOptions.h"
#include "foundation/CWorkQueue.h"
#include "foundation/CoreSystem.h"
#include "foundation/MetricsTable.h"
#include "platform/StopSignals.h"
#include "render/device/LoadScreen.h"
#include "render/device/RenderLayerList.h"
#include "render/device/TorvaRenderer.h"
#include "render/lights/LightLists.h"
#include "scene/InputDevice.h"
#include "scene/InputManager.h"
#include "scene/RegionManager.h"
#include "scene/SceneManager.h"
#include "scene/TorvaEngine.h"

float keyboardIdleTime = 0.0f;
// One time shared by all pads: activity on any connected pad sets it back to 0, so a second pad in
// use also keeps the keyboard from taking over.
float padIdleTime = 0.0f;

namespace {

constexpr int kMessageRespawn = 2;
constexpr int kMessageCounter = 25;
constexpr int32_t kMaxLives = 99;
constexpr float kPadStickThreshold = 0.5f;
constexpr int kPadTriggerThreshold = 64;
// A pad that has been idle this much longer than the keyboard hands over to it.
constexpr float kPadIdleHandover = 0.5f;
constexpr int kArrowKeyFirst = 37;
constexpr int kArrowKeyLast = 40;

// Metric slots of the frame and the game update.
constexpr int kMetricFrame = 0;
constexpr int kMetricUpdate = 1;
constexpr int kMetricUpdateExtra1 = 6;
constexpr int kMetricUpdateExtra2 = 7;

std::function<double()>& FrameRateClockOverride() {
  static std::function<double()> clock;
  return clock;
}

double FrameRateNow() {
  // An empty override means the core clock; calling an empty std::function would throw.
  const std::function<double()>& clock = FrameRateClockOverride();
  return clock ? clock() : GetSeconds();
}

bool KeyboardActive(const InputManager& input, const TaddoGameOptions& options) {
  const int32_t bindings[] = {options.keyForward,  options.keyBackward, options.keyLeft,          options.keyRight,
                              options.keyJump,     options.keyHover,    options.keyLook,          options.keySpin,
                              options.keyAttack,   options.keyWhammy,   options.keyPickup,        options.keyCameraForward,
                              options.keyCameraBack, options.key12,     options.key13,            options.key14};
  for (const int32_t key : bindings) {
    // A binding from the options file may be anything: only a key code indexes the table.
    // The mouse buttons share the table's top slots, but the mouse never counts as the keyboard.
    if (key < 0 || key >= InputManager::kKeyCount) continue;
    if (key >= InputManager::kMouseLeftKey && key <= InputManager::kMouseRightKey) continue;
    if (input.keyHeld[static_cast<std::size_t>(key)]) return true;
  }
  // The arrow keys count as keyboard use even when no action is bound to them.
  for (int key = kArrowKeyFirst; key <= kArrowKeyLast; ++key) {
    if (input.keyHeld[static_cast<std::size_t>(key)]) return true;
  }
  return false;
}

InputDevice* CurrentActiveDevice(const InputManager& input) {
  // An index out of range reads as no active device, just like an empty slot, so the caller has
  // one null case to handle.
  if (input.activeDevice < 0 || input.activeDevice >= InputManager::kDeviceCount) return nullptr;
  return input.devices[static_cast<std::size_t>(input.activeDevice)].get();
}

void GameOver() {
  LevelManager* levels = LevelManager::Get();
  const bool replay = levels != nullptr && levels->IsChapterReplay();
  GameUiInterface& ui = CoreServices::GetGameUi();
  std::unique_ptr<LoadScreen> screen(ui.CreateLoadScreen("", "", !replay));
  // Drawn once before the save, so that the screen is already up while SaveProgress runs.
  if (screen != nullptr) screen->RenderFrame(true, 1.0f);
  // With no level manager there is nothing to save, which counts as written.
  const bool written = levels == nullptr || levels->SaveProgress();
  if (screen != nullptr) ui.EndSaving(*screen, written);
  // Ownership of the screen passes on here, so EndSaving has to use it before this line.
  if (levels != nullptr) levels->ReturnToShopLevel(std::move(screen));
  ResetLightLists();
}

void DrawSceneLayer(TorvaRenderer&, RenderContext&) {
  // Never called: the scene renderer draws this layer itself.
  TorvaEngine* engine = TorvaEngine::Instance();
  if (SceneManager* scene = engine != nullptr ? engine->GetSceneManager() : nullptr) scene->Render();
}

void DrawUiLayer(TorvaRenderer&, RenderContext&) {
  // The current UI is asked for anew at each draw, so it may be replaced or absent between frames
  // without registering the layer again.
  if (GameUIBase* ui = CoreServices::GetCurrentGameUI()) ui->Draw();
}

void DrawHudLayer(TorvaRenderer&, RenderContext&) {
  if (HUDUIBase* hud = CoreServices::GetCurrentHud()) hud->Render();
}

void DrawLoadScreenLayer(TorvaRenderer&, RenderContext&) {
  if (LoadScreen* screen = GetFadingLoadScreen()) screen->UpdateFade();
}

}  // namespace

long GameRun::PresentedFrames() const {
  TorvaEngine* engine = TorvaEngine::Instance();
  // The cast gives null for a missing renderer and for one of another type. Both fall back to the
  // level frames, so a frame limit can still be reached without a working renderer.
  const auto* renderer = engine != nullptr ? dynamic_cast<const TorvaRenderer*>(engine->GetRenderer()) : nullptr;
  return renderer != nullptr && renderer->IsCreated() ? renderer->GetPresentedFrames() : frames;
}

bool GameRun::IsEnding() const {
  // Tested with >= because load screens also present frames and the count can jump past the limit:
  // with a limit of 120, a step from 118 to 125 still ends the run. A limit of 0 ends it at once,
  // and a negative one is no limit.
  return TorvaEngine::IsQuitRequested() || platform::IsStopSignalled() ||
         (frameLimit >= 0 && PresentedFrames() >= frameLimit);
}

// An open window keeps the start time read from the former clock, so set the clock before
// BeginLevelFrames; otherwise the elapsed time mixes two time bases.
void SetFrameRateClock(std::function<double()> clock) { FrameRateClockOverride() = std::move(clock); }

bool IsPadActive(bool buttonsChanged, int leftTrigger, int rightTrigger, const float (&axes)[4]) {
  // The limits themselves do not count: a trigger at 64 or an axis at 0.5 is still idle.
  if (buttonsChanged || leftTrigger > kPadTriggerThreshold || rightTrigger > kPadTriggerThreshold) return true;
  return std::any_of(std::begin(axes), std::end(axes), [](float axis) { return std::fabs(axis) > kPadStickThreshold; });
}

namespace {

// A button or trigger of the pad went down at this frame's poll.
bool PadPressed(const InputDevice& pad) {
  // Keeps the bits set now but not at the last poll: previous 0001 and current 0011 leave 0010, a
  // press. A release or a held button leaves 0.
  if ((pad.current.buttons & ~pad.previous.buttons) != 0) return true;
  for (const int trigger : {PadButtonNumber::LeftTrigger, PadButtonNumber::RightTrigger}) {
    if (InputDevice::IsButtonDown(pad.current, trigger) && !InputDevice::IsButtonDown(pad.previous, trigger)) {
      return true;
    }
  }
  return false;
}

}  // namespace

bool IsPadActive(const InputDevice& pad) {
  float axes[4] = {};
  pad.GetLeftStick(axes[0], axes[1]);
  pad.GetRightStick(axes[2], axes[3]);
  return IsPadActive(pad.ButtonsChanged(), pad.current.leftTrigger, pad.current.rightTrigger, axes);
}

void ChooseActiveDevice(InputManager& input, const TaddoGameOptions& options) {
  // Both times advance before any activity is looked at, so a device used in this frame ends up at
  // exactly 0 and not at one step.
  keyboardIdleTime += input.step;
  padIdleTime += input.step;
  const bool keysUsed = KeyboardActive(input, options);
  if (keysUsed) keyboardIdleTime = 0.0f;

  InputDevice* fallback = nullptr;
  InputDevice* candidate = nullptr;
  InputDevice* pressed = nullptr;
  const int count = input.CountDevices();
  for (int slot = 0; slot < count; ++slot) {
    InputDevice* pad = input.GetDeviceRaw(slot);
    if (pad == nullptr || pad->IsKeyboardMouse() || !pad->connected) continue;
    // The first connected pad is the choice when no pad is active, while among several active pads
    // the one in the highest slot wins, as later slots overwrite candidate and pressed.
    if (fallback == nullptr) fallback = pad;
    if (IsPadActive(*pad)) {
      padIdleTime = 0.0f;
      candidate = pad;
      if (PadPressed(*pad)) pressed = pad;
    }
  }

  InputDevice* keyboard = input.GetDevice(InputDevice::kKeyboardMouseIndex);
  InputDevice* active = CurrentActiveDevice(input);
  if (active == nullptr) {
    InputDevice* chosen = candidate != nullptr ? candidate : fallback;
    // With no pad plugged in, keys in use are the player's only way to play.
    if (chosen == nullptr && keysUsed) chosen = keyboard;
    // With no pad connected and no key in use, chosen is still null and no device becomes active.
    input.SetActiveDevice(chosen);
  } else if (active == keyboard) {
    // With no pad active this frame there is nothing to hand over to. A pad used while no
    // key is takes over also in the pause, whose stopped clock holds both idle times. A
    // press takes over whatever keys are down, so that the game reads it in this frame: the
    // keys are those of the last frame's messages, and one let go as the button went down
    // still reads as held.
    if (pressed != nullptr) {
      input.SetActiveDevice(pressed);
    } else if (candidate != nullptr && (keyboardIdleTime > padIdleTime || !keysUsed)) {
      // A stick moved while a key is held does not get here: both idle times are 0 and keysUsed is
      // true. Only a press, handled above, overrides held keys.
      input.SetActiveDevice(candidate);
    }
  } else if (padIdleTime > keyboardIdleTime && padIdleTime > kPadIdleHandover) {
    // The pad's idle time must exceed both 0.5 and the keyboard's own time, not their sum: a pad
    // at 0.6 with the keyboard at 0.55 hands over, and a pad at 0.4 with a key held does not yet.
    input.SetActiveDevice(keyboard);
  } else if (candidate != nullptr && candidate != active) {
    input.SetActiveDevice(candidate);
  }
}

bool UpdateGame() {
  ResetMetric(kMetricUpdate);
  ResetMetric(kMetricUpdateExtra1);
  ResetMetric(kMetricUpdateExtra2);
  StartMetric(kMetricUpdate);
  TorvaEngine* engine = TorvaEngine::Instance();

  HeroInterface& hero = CoreServices::GetHero();
  HeroFields& fields = hero.GetFields();
  if (fields.respawnPending && fields.respawnAllowed) {
    // The respawn messages go out before the lives are counted, so critters, locators and regions
    // receive them even when this turns out to be a game over.
    CoreServices::GetFramework().BroadcastCritterMessage(nullptr, kMessageRespawn, 0);
    CoreServices::GetLocators().BroadcastLocatorMessage(nullptr, kMessageRespawn, 0);
    if (RegionManager* regions = engine != nullptr ? engine->GetRegionManager() : nullptr) {
      regions->BroadcastMessage(nullptr, kMessageRespawn, 0);
    }
    // The life is spent before the test: 1 life gives 0 and a game over, 2 give 1 and a respawn.
    // On a game over the hero's field keeps its old value. A count of 150 becomes 149 and is then
    // cut to 99.
    const int32_t lives = fields.lives - 1;
    if (lives < 1) {
      StopMetric(kMetricUpdate);
      return false;
    }
    fields.lives = std::min(lives, kMaxLives);
    // The HUD shows what the hero now has, not the uncut count.
    SendHudWidgetMessage("lives", kMessageCounter, fields.lives);
    hero.Respawn(true);
  }

  if (SceneManager* scene = engine != nullptr ? engine->GetSceneManager() : nullptr) scene->Update();
  CoreServices::GetCameras().UpdateCameras();
  if (GameUIBase* ui = CoreServices::GetCurrentGameUI()) ui->Update();
  if (HUDUIBase* hud = CoreServices::GetCurrentHud()) hud->LateUpdate();
  if (MusicManager* music = MusicManager::Get()) music->Update();
  UpdateCutsceneMusic();
  if (const std::shared_ptr<AchievementsManager> achievements = AchievementsManager::GetInstance()) {
    achievements->Update(0.0f);
  }
  // The lights are uploaded after the updates above, so the rendering that follows in
  // RunLevelFrame uses them as this frame left them.
  UploadActiveLights();
  StopMetric(kMetricUpdate);
  return true;
}

void BeginLevelFrames(FrameRateWindow& window) {
  TorvaEngine* engine = TorvaEngine::Instance();
  if (InputManager* input = engine != nullptr ? engine->GetInputManager() : nullptr) {
    // Copied once at the start of a level; a mouse speed changed during the level is not picked up
    // here until the next start.
    input->mouseSensitivity = GetGameOptions().mouseSpeed;
  }
  window.frames = 0;
  // Started after the level has loaded, so the loading time does not lower the first frame rate
  // shown.
  window.start = FrameRateNow();
}

LevelFrameResult RunLevelFrame(GameRun& run, FrameRateWindow& window) {
  TorvaEngine* engine = TorvaEngine::Instance();
  if (engine == nullptr) return LevelFrameResult::kLeave;
  engine->BeginFrame();
  // After this frame's poll: a pad takes over on the very press that moved it, and the
  // game reads that press.
  if (InputManager* input = engine->GetInputManager()) ChooseActiveDevice(*input, GetGameOptions());
  ResetMetric(kMetricFrame);
  StartMetric(kMetricFrame);
  if (CWorkQueue* queue = GetWorkQueue()) queue->ResetWorkerMetrics();

  // The result is only acted on further down: the frame of a game over is still rendered, pumped,
  // counted and paced like the others.
  const bool goOn = UpdateGame();
  GetRenderLayerList().RenderAll(true);
  StopMetric(kMetricFrame);
  engine->PumpMessages();
  EndMetricsFrame();
  // Counted before IsEnding is asked, which may rely on this number: without a working renderer, a
  // limit of 1 ends the run after the first frame.
  ++run.frames;
  if (run.pace) run.pace();

  // Tested before the quit, so a game over in the same frame as a quit still saves the progress.
  // The quit flag is then left for the main loop to see.
  if (!goOn) {
    GameOver();
    return LevelFrameResult::kGameOver;
  }
  const LevelManager* levels = LevelManager::Get();
  if (run.IsEnding() || (levels != nullptr && levels->changeRequested)) {
    ResetLightLists();
    return LevelFrameResult::kLeave;
  }
  ++window.frames;
  const double now = FrameRateNow();
  // The count is shown as it is, not divided by the elapsed time: 60 frames over 1.01 seconds read
  // as 60. The window restarts even when there is no UI to show the number.
  if (now - window.start >= 1.0) {
    if (GameUIBase* ui = CoreServices::GetCurrentGameUI()) ui->framesPerSecond = static_cast<float>(window.frames);
    window.frames = 0;
    window.start = now;
  }
  return LevelFrameResult::kContinue;
}

void RunLevelFrames(GameRun& run) {
  FrameRateWindow window;
  BeginLevelFrames(window);
  while (RunLevelFrame(run, window) == LevelFrameResult::kContinue) {
  }
}

void RegisterRenderLayers() {
  RenderLayerList& layers = GetRenderLayerList();
  const auto add = [&layers](unsigned priority, void (*draw)(TorvaRenderer&, RenderContext&)) {
    for (const RenderLayer* layer = layers.Front(); layer != nullptr; layer = layers.Next(layer)) {
      // Compared by priority alone, so a layer already registered at that priority stays and the
      // new function is dropped. This is what makes a repeated call harmless.
      if (layer->priority == priority) return;
    }
    layers.AddLayer(priority, draw);
  };
  add(RenderLayerList::kScene, &DrawSceneLayer);
  add(RenderLayerList::kUI, &DrawUiLayer);
  add(RenderLayerList::kHUD, &DrawHudLayer);
  add(RenderLayerList::kLoadScreen, &DrawLoadScreenLayer);
}
