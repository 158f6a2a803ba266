/*
 * Runs the in-game display once a frame in two passes. LateUpdate first moves the HUD's own state
 * (pulse, fades, icon scene, text, pause key, prompt) and then the widgets, so a pause opened by
 * the key is already seen by the widgets in that frame. Render only reads that state and paints
 * back to front with the depth test off. OpenPause and ClosePause form a pair: the first saves the
 * hero's control and the sound's mute, the second puts them back. Widgets are found by name, and a
 * stored pointer is checked against the live children before use.
 */
#include "ui/HUDUI.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "core/FontManager.h"
#include "core/Globals.h"
#include "core/LevelManager.h"
#include "core/LocalizedStrings.h"
#include "core/MusicManager.h"
#include "core/TaddoGameOptions.h"
#include "player/Taddo.h"
#include "player/TaddoHero.h"
#include "render/assets/BitmapFont.h"
#include "render/device/RenderContext.h"
#include "render/device/TorvaRenderer.h"
#include "render/shaders/BuiltInShaders.h"
#include "scene/InputDevice.h"
#include "scene/InputManager.h"
#include "scene/RootNode.h"
#include "scene/SceneManager.h"
#include "scene/SoundManager.h"
#include "scene/TorvaEngine.h"
#include "ui/GameUI.h"
#include "ui/HudWidgets.h"
#include "ui/OptionsMenuGuts.h"
#include "ui/PauseUI.h"
#include "world/AnimationCache.h"

namespace {

HUDUI* g_hud = nullptr;

constexpr int kEscapeKey = 0x1B;
constexpr uint32_t kModalShadow = 0x40000000u;

InputManager* Input() {
  TorvaEngine* engine = TorvaEngine::Instance();
  return engine != nullptr ? engine->GetInputManager() : nullptr;
}

SceneManager* Scene() {
  TorvaEngine* engine = TorvaEngine::Instance();
  return engine != nullptr ? engine->GetSceneManager() : nullptr;
}

// Null without an engine, and also when the engine's cache is of another class; callers check for
// both.
AnimationCache* Clips() {
  TorvaEngine* engine = TorvaEngine::Instance();
  return engine != nullptr ? dynamic_cast<AnimationCache*>(engine->GetAnimationCache()) : nullptr;
}

RenderContext* Context() {
  TorvaRenderer* renderer = GetRenderer();
  return renderer != nullptr ? renderer->GetContext() : nullptr;
}

// Level 0 to 1 becomes the top byte and any alpha in rgb is dropped. The factor 255.5 with
// truncation gives 255 at 1.0 and 127 at 0.5; levels outside the range are clamped.
uint32_t WithAlpha(float level, uint32_t rgb) {
  const int alpha = std::clamp(static_cast<int>(level * 255.5f), 0, 255);
  return (static_cast<uint32_t>(alpha) << 24) | (rgb & 0x00FFFFFFu);
}

// Clips carry their subtitles as events named by string keys.
void QueueEventSubtitle(std::string_view name, float seconds) {
  // The callback is a plain function with no object, so it looks up the current HUD. An event name
  // without a string, or with an empty one, queues nothing.
  HUDUI* hud = HUDUI::Get();
  if (hud == nullptr) return;
  const char16_t* text = GetLocalizedStrings().GetOptionalString(name, false);
  if (text != nullptr && text[0] != u'\0') hud->QueueSubtitle(text, seconds);
}

// Draws the text centred at (x, y) four times as a shadow two units off each way,
// then once on top.
void DrawShadowedText(BitmapFont& font, float x, float y, const char16_t* text, uint32_t shadow, uint32_t colour,
                      float wrapWidth) {
  static constexpr float kOffsets[4][2] = {{-2.0f, -2.0f}, {2.0f, -2.0f}, {2.0f, 2.0f}, {-2.0f, 2.0f}};
  for (const auto& offset : kOffsets) {
    font.DrawText(x + offset[0], y + offset[1], shadow, text, BitmapFont::kAlignCentre, wrapWidth);
  }
  font.DrawText(x, y, colour, text, BitmapFont::kAlignCentre, wrapWidth);
}

}  // namespace

HUDUI::HUDUI() {
  g_hud = this;
  SetName("HUD");
  // The HUD is listed under its own name but is not its own child, which is why FindUiWidget
  // excepts it from the live-child check.
  widgets_["HUD"] = this;

  camera_.SetPosition(Vector3{0.0f, 0.0f, 0.0f});
  camera_.SetRotationFromDirection(Vector3{0.0f, 0.0f, -1.0f});
  camera_.SetFieldOfView(kCameraFieldOfView);
  // Inverted once, from the camera's starting pose; moving the HUD camera later does not refresh
  // it.
  Matrix4 view;
  camera_.GetViewMatrix(view);
  view.InvertGeneral(inverseHudView_);

  hudRoot_ = RootNode::Create();

  FontManager& fonts = FontManager::Get();
  pauseCountersFont = fonts.GetFont("pauseCounters");
  countersFont = fonts.GetFont("counters");
  menusFont = fonts.GetFont("menus");
  // Without the font rows have no height, so anything spaced by rows falls on one line.
  rowHeight_ = pauseCountersFont != nullptr ? pauseCountersFont->GetFontHeight() : 0.0f;

  if (AnimationCache* clips = Clips()) clips->SetEventCallback(&QueueEventSubtitle);
}

HUDUI::~HUDUI() {
  // Gone with its pause open (the level changed under it): the game's clock and music run
  // again, or the next level would stand frozen behind a pause it never shows.
  if (pauseOpen) {
    if (InputManager* input = Input()) input->ResumeClock();
    if (MusicManager* music = MusicManager::Get()) music->Resume();
  }
  // A newer HUD made before this one went has taken the callback over.
  if (AnimationCache* clips = Clips();
      g_hud == this && clips != nullptr && clips->GetEventCallback() == &QueueEventSubtitle) {
    clips->SetEventCallback(nullptr);
  }
  // The widgets are outside any scene: destroying them queues them for the next flush.
  for (TorvaSceneNode* child : std::vector<TorvaSceneNode*>(GetChildren())) child->Destroy();
  // The HUD scene dies as a whole and waits for the flush too, so the main scene's own
  // pending deletions are not flushed early.
  if (hudRoot_ != nullptr) {
    // The line effects are nodes under this root, so they go with it and need no separate clean-up
    // here.
    hudRoot_->Destroy();
    hudRoot_->QueueIfDead();
    hudRoot_ = nullptr;
  }
  if (g_hud == this) g_hud = nullptr;
}

HUDUI* HUDUI::Get() { return g_hud; }

// Can be called again: a name already listed is skipped, and so is one whose class is not
// registered or has no maker.
void HUDUI::CreateWidgets() {
  for (const char* name : kWidgetNames) {
    if (widgets_.contains(name)) continue;
    const HudWidgetClass* widgetClass = FindHudWidgetClass(name);
    if (widgetClass == nullptr || widgetClass->make == nullptr) continue;
    if (UINode* widget = widgetClass->make()) AddWidget(name, widget);
  }
  if (UINode* pause = FindUiWidget("pause")) pause->SetFlags(kFlagHidden, true, true);
}

void HUDUI::AddWidget(std::string_view name, UINode* widget) {
  // The HUD must not become its own child, or its passes over the children would call themselves
  // without end.
  if (widget == nullptr || widget == this) return;
  widget->SetName(name);
  // Only the name's entry is replaced; a widget listed under it before stays a child and keeps its
  // updates and drawing.
  widgets_[std::string(name)] = widget;
  AddChild(widget);
}

TorvaSceneNode* HUDUI::FindWidget(const std::string& name) { return FindUiWidget(name); }

UINode* HUDUI::FindUiWidget(std::string_view name) const {
  const auto found = widgets_.find(name);
  if (found == widgets_.end()) return nullptr;
  TorvaSceneNode* node = found->second;
  // A widget destroyed under the HUD is no longer one of its children.
  if (node != this && !HasLiveChild(node)) return nullptr;
  // The cast holds because the map is filled only with the HUD itself and with the UINodes given
  // to AddWidget.
  return static_cast<UINode*>(node);
}

void HUDUI::SetHidden(bool hidden) { SetFlags(kFlagHidden, hidden, false); }
bool HUDUI::IsHidden() const { return TestFlags(kFlagHidden); }

// --- Pause ---

void HUDUI::OpenPause() {
  // A second open would save the closed control and mute over the real ones.
  if (pauseOpen) return;
  pauseOpen = true;
  if (InputManager* input = Input()) input->paused = true;
  if (Taddo* hero = FindHeroTaddo()) {
    // Saved before it is cleared: a hero who had no control when the pause opened must not gain it
    // when the pause closes.
    savedHeroControl = hero->controlEnabled;
    hero->controlEnabled = false;
  }
  if (SoundManager* sound = SoundManager::Instance()) {
    // The mute is lifted while the pause is open and its old state kept for ClosePause.
    savedSoundMute = sound->muted;
    sound->SetMuted(false, false);
  }
  if (LevelManager* levels = LevelManager::Get()) levels->StoreAreaProgress();
  if (UINode* pause = FindUiWidget("pause")) {
    const HudWidgetClass* widgetClass = FindHudWidgetClass("pause");
    if (widgetClass != nullptr && widgetClass->open != nullptr) {
      // A widget class with an opening function does its own showing; otherwise clearing the
      // hidden flag is all there is to do.
      widgetClass->open(*pause);
    } else {
      pause->SetFlags(kFlagHidden, false, false);
    }
  }
  if (MusicManager* music = MusicManager::Get()) music->Pause();
}

void HUDUI::ClosePause() {
  if (!pauseOpen) return;
  pauseOpen = false;
  if (InputManager* input = Input()) input->ResumeClock();
  if (Taddo* hero = FindHeroTaddo(); hero != nullptr && savedHeroControl) hero->EnableControl();
  for (const char* name : kCounterWidgets) {
    if (UINode* widget = FindUiWidget(name)) widget->SetFlags(kFlagHidden, false, false);
  }
  // Opening the pause already left the sound unmuted, so only a saved mute needs putting back.
  if (savedSoundMute) {
    if (SoundManager* sound = SoundManager::Instance()) sound->SetMuted(true, false);
  }
  if (MusicManager* music = MusicManager::Get()) music->Resume();
}

// --- Pulse, fades, prompt ---

void HUDUI::StartPulse(float seconds) {
  pulseActive = true;
  pulseLevel = 0.0f;
  // The time covers one way, so the whole flash lasts twice as long: 0.5 s gives a rate of 2 a
  // second, up in 0.5 s and down in 0.5 s. A time of 0 or less peaks on the next update with a
  // step above 0.
  pulseRate = seconds > 0.0f ? 1.0f / seconds : std::numeric_limits<float>::max();
}

void HUDUI::SetFadeTime(float seconds) {
  // Sets the speed only and starts no fade. The rate is negative because the level falls to 0: 2 s
  // gives -0.5 a second.
  fadeRate = seconds > 0.0f ? -1.0f / seconds : std::numeric_limits<float>::lowest();
}

void HUDUI::SetSecondFadeTime(float seconds) {
  secondFadeRate = seconds > 0.0f ? -1.0f / seconds : std::numeric_limits<float>::lowest();
}

void HUDUI::ShowActionPrompt(std::u16string_view text) {
  // A view starting at promptText's own buffer would assign the string from itself, so the text is
  // then left as it is.
  if (text.data() != promptText.data()) promptText = text;
  promptShown = true;
}

void SplitSeconds(float seconds, int32_t& hours, int32_t& minutes, int32_t& secs) {
  // Clamped as a double, which holds INT32_MAX exactly where a float would round it up beyond the
  // integer's range. Negative times become 0, and a NaN passes the clamp and is turned into 0 on
  // the next line. 3725.9 gives 1 hour, 2 minutes and 5 seconds.
  const double whole = std::clamp(static_cast<double>(seconds), 0.0, static_cast<double>(INT32_MAX));
  const auto s = static_cast<int32_t>(std::isfinite(whole) ? whole : 0.0);
  hours = s / 3600;
  minutes = (s % 3600) / 60;
  secs = s % 60;
}

// --- Late update ---

void HUDUI::LateUpdate() {
  const InputManager* input = Input();
  UpdateSelf(input != nullptr ? input->step : 0.0f);
  // Runs even when UpdateSelf returned early, so widgets keep updating behind a modal box, an
  // override or a hidden HUD.
  UpdateWidgets();
}

void HUDUI::UpdateSelf(float dt) {
  // While a modal box is up the pulse, fades, text and prompt stand still and the pause key is not
  // read.
  if (modalKind != 0) return;
  const bool hidden = IsHidden();
  // The override takes over the rest of this step, fades and pause key included. On a hidden HUD
  // it is not updated and the fades below run on.
  if (!hidden && overrideNode != nullptr) {
    overrideNode->LateUpdate();
    return;
  }

  if (pulseActive) {
    pulseLevel += pulseRate * dt;
    // Going over the top turns the rate round and going under the bottom ends the pulse; the
    // clamps keep the level a valid alpha in between.
    if (pulseLevel > 1.0f) {
      pulseLevel = 1.0f;
      pulseRate = -pulseRate;
    } else if (pulseLevel < 0.0f) {
      pulseLevel = 0.0f;
      pulseActive = false;
    }
  }

  if (fadeActive) {
    // Only the top is capped here, since reaching 0 is what ends the fade. The second level moves
    // only while the main fade is active, the frame it ends included.
    fadeLevel = std::min(fadeLevel + fadeRate * dt, 1.0f);
    if (fadeLevel <= 0.0f) {
      fadeLevel = 0.0f;
      fadeActive = false;
    }
    if (secondFadeLevel > 0.0f) secondFadeLevel = std::max(secondFadeLevel + secondFadeRate * dt, 0.0f);
  }

  const GameUI* ui = GameUI::Get();
  // Pulse and fades come before this test so that they still finish while the HUD is hidden or the
  // interface is switched off.
  if (hidden || (ui != nullptr && !ui->visible)) return;

  UpdateHudScene();
  // Cleared on each shown update, so the pause widget is reached by RenderWidgets whether or not
  // the pause is open.
  if (UINode* pause = FindUiWidget("pause")) pause->SetFlags(kFlagHidden, false, false);
  if (!pauseOpen) AdvanceText(dt);
  CheckPauseKey();

  // A quarter of a second from clear to full and the same back: a step of 0.05 s moves it by 0.2.
  promptAlpha = promptShown ? std::min(promptAlpha + 4.0f * dt, 1.0f) : std::max(promptAlpha - 4.0f * dt, 0.0f);
}

void HUDUI::UpdateWidgets() {
  // A widget's script, then the widget, as the scene update runs them. The kept list is
  // taken for the pass, so a pass begun inside it makes its own.
  std::vector<TorvaSceneNode*> children = std::move(widgetPass_);
  children.assign(GetChildren().begin(), GetChildren().end());
  for (TorvaSceneNode* child : children) {
    // The list is a copy, and an earlier widget or script may have destroyed this child since it
    // was taken.
    if (!HasLiveChild(child)) continue;
    auto* widget = dynamic_cast<UINode*>(child);
    if (widget == nullptr) continue;
    if (TorvaScript* script = widget->GetScript(); script != nullptr && script->IsAlive() && !script->IsPaused()) {
      if (script->HasMessages()) script->PumpMessages();
      // Asked again because a message just handled may have ended the script.
      if (script->IsAlive() && script->GetUpdateCount() > 0) script->Update();
    }
    // The script may have destroyed its own widget.
    if (HasLiveChild(widget)) widget->LateUpdate();
  }
  // Emptied so that no stale pointers are kept, then handed back so the next pass reuses the
  // storage.
  children.clear();
  widgetPass_ = std::move(children);
}

void HUDUI::UpdateHudScene() {
  SceneManager* scene = Scene();
  TorvaEngine* engine = TorvaEngine::Instance();
  // An empty HUD scene has nothing to update; swapping roots would make the main
  // scene list itself again next frame.
  if (scene == nullptr || engine == nullptr || hudRoot_ == nullptr || hudRoot_->GetChildren().empty()) return;
  TorvaCamera* camera = engine->GetActiveCamera();
  // Nodes of the HUD scene that ask the engine for the active camera must get the HUD's own.
  // Camera and root are both put back after the update, or the world would go on with the HUD's.
  engine->SetActiveCamera(&camera_);
  RootNode* mainRoot = scene->SetRoot(hudRoot_);
  // The world's update has dispatched this frame's timers.
  scene->Update(false);
  scene->SetRoot(mainRoot);
  engine->SetActiveCamera(camera);
}

void HUDUI::CheckPauseKey() {
  if (pauseDisabled) return;
  InputManager* input = Input();
  if (input == nullptr) return;
  const InputDevice* device = input->GetActiveDevice();
  const bool start = device != nullptr && device->WasPressed(PadButtonNumber::Start);
  // Past the pause's main page Escape is the page's own way back, as B is.
  auto* pause = pauseOpen ? dynamic_cast<PauseUI*>(FindUiWidget("pause")) : nullptr;
  // START closes the pause from any page, Escape only from the main one. With the pause closed, or
  // its widget not a PauseUI, the page does not matter.
  const bool escape = input->keyPressed[kEscapeKey] && (pause == nullptr || pause->page == PauseUI::kPageMain);
  if (!start && !escape) return;
  PlaySound("frontbutton", 0, nullptr, false, 0.0f, 0.0f);
  if (pauseOpen) {
    // Closed from within the options, which would otherwise keep their changes unwritten.
    if (pause != nullptr && pause->page == PauseUI::kPageOptions && pause->GetOptionsMenu() != nullptr) {
      pause->GetOptionsMenu()->Leave();
    }
    ClosePause();
    input->ShowCursor(false, false);
  } else {
    // The widgets update later in this same frame; without this the press that opened the pause
    // would also act inside it.
    input->ClearLatches();
    input->keyPressed.fill(false);
    OpenPause();
    input->ShowCursor(true, false);
  }
}

// --- Render ---

void HUDUI::Render(const Matrix4&) { Render(); }

void HUDUI::Render() {
  RenderContext* context = Context();
  if (context == nullptr) return;
  const UiLayout layout = GetUiLayout();

  // The override replaces fades, subtitle and widgets, but the modal box and the safe-area shading
  // still go on top of it.
  if (overrideNode != nullptr) {
    Matrix4 local;
    overrideNode->GetLocalMatrix(local);
    overrideNode->Render(local);
  } else {
    context->Clear(0, false, true, true);
    context->SelectTechnique(kTechniqueOrthographic);
    context->SelectBasicPixelShader();
    // Without the depth test the order of the calls alone decides what covers what. The former
    // setting is put back at the end of the branch.
    const bool depthTest = context->SetDepthTest(false);

    if (pulseActive) DrawScreenRectangle(0.0f, 0.0f, layout.width, layout.height, WithAlpha(pulseLevel, 0xC92323u));
    if (fadeActive) {
      const uint32_t black = WithAlpha(fadeLevel, 0);
      // Bars close in from top and bottom, each covering half the height at size 1. The second
      // level raises only the lower one: at height 1080, size 0.2 and second level 0.5, the upper
      // bar is 108 high and the lower one starts at 702.
      const float bar = fadeBarSize * layout.height * 0.5f;
      DrawScreenRectangle(0.0f, 0.0f, layout.width, bar, black);
      const float top = layout.height - bar - secondFadeLevel * layout.height * 0.5f;
      DrawScreenRectangle(0.0f, top, layout.width, layout.height - top, black);
    }
    // Outside the test below, so subtitles stay readable over a fade and with the HUD hidden.
    DrawSubtitle();

    // A running fade leaves the counters out, unless the pause is open and needs them.
    if (!IsHidden() && GetGlobals().systemHud != 0 && (!fadeActive || pauseOpen)) {
      if (pauseOpen) {
        DrawScreenRectangle(0.0f, 0.0f, layout.width, layout.height, kPauseDarkening);
      } else {
        DrawOnScreenText();
        DrawActionPrompt();
      }
      RenderWidgets();
      TorvaEngine* engine = TorvaEngine::Instance();
      const TorvaCamera* active = engine != nullptr ? engine->GetActiveCamera() : nullptr;
      // The update gave the world's camera back, so this name is the world camera's. Through this
      // one the icon scene is left out unless the pause is open.
      const bool eyeView = active != nullptr && active->GetName() == "eyecam";
      if (!eyeView || pauseOpen) RenderHudScene();
    }
    context->SetDepthTest(depthTest);
  }

  DrawModalBox();
  DrawVideoSafeShading();
}

// Each widget draws at its own local matrix: its offset from its rest point, which its
// drawing adds to its place in the layout.
void HUDUI::RenderWidgets() {
  // Borrows the same kept list as UpdateWidgets and returns it at the end. Hidden widgets are
  // skipped here although they are still updated.
  std::vector<TorvaSceneNode*> children = std::move(widgetPass_);
  children.assign(GetChildren().begin(), GetChildren().end());
  for (TorvaSceneNode* child : children) {
    if (!HasLiveChild(child) || child->TestFlags(kFlagHidden)) continue;
    Matrix4 local;
    child->GetLocalMatrix(local);
    child->Render(local);
  }
  children.clear();
  widgetPass_ = std::move(children);
}

void HUDUI::RenderHudScene() {
  SceneManager* scene = Scene();
  RenderContext* context = Context();
  if (scene == nullptr || context == nullptr || hudRoot_ == nullptr || hudRoot_->GetChildren().empty()) return;
  // The overlay is drawn with the HUD camera, so the matrices are kept and put back for whatever
  // draws next.
  const Matrix4 view = context->viewMatrix;
  const Matrix4 projection = context->projectionMatrix;
  scene->RenderOverlay(OverlayScene{hudRoot_, &camera_});
  context->viewMatrix = view;
  context->projectionMatrix = projection;
}

void HUDUI::DrawSubtitle() {
  if (subtitles_.empty() || GetGameOptions().subtitles == 0 || menusFont == nullptr) return;
  const UiLayout layout = GetUiLayout();
  menusFont->SetScale(0.9f, 0.9f);
  // Leaves two rows and 5 units above the bottom of the safe area, room for a text that wraps
  // once. Truncation puts the line on a whole unit.
  const float y = std::trunc(layout.safeTop + layout.safeHeight - 2.0f * menusFont->GetFontHeight() - 5.0f);
  menusFont->DrawText(layout.width * 0.5f, y, kSubtitleColour, subtitles_.front().text.c_str(),
                      BitmapFont::kAlignCentre, layout.safeWidth);
  // The font is shared, so the smaller scale must not stay on it.
  menusFont->SetScale(1.0f, 1.0f);
}

void HUDUI::DrawActionPrompt() {
  if (!(promptAlpha > 0.0f) || pauseCountersFont == nullptr) return;
  const UiLayout layout = GetUiLayout();
  const InputManager* input = Input();
  const float clock = input != nullptr ? input->gameTimeF : 0.0f;
  // Bobs between 345 and 355, a little over one swing a second; without an input manager it rests
  // at 350.
  const float y = std::sin(clock * 8.0f) * 5.0f + 350.0f;
  const auto alpha = static_cast<uint32_t>(std::clamp(static_cast<int>(promptAlpha * 255.0f), 0, 255));
  pauseCountersFont->DrawText(layout.safeLeft + layout.safeWidth * 0.5f, y, (alpha << 24) | 0x00FFFFFFu,
                              promptText.c_str(), BitmapFont::kAlignCentre, 0.0f);
}

void HUDUI::DrawModalBox() {
  // The range test also guards the table: kind 1 reads entry 0 and kind 4 reads entry 3.
  if (modalKind < 1 || modalKind > 4 || pauseCountersFont == nullptr) return;
  const char16_t* text = GetLocalizedStrings().GetString(kModalKeys[modalKind - 1], false);
  if (text == nullptr) return;
  const UiLayout layout = GetUiLayout();
  pauseCountersFont->SetScale(1.0f, 1.0f);
  float w = 0.0f;
  float h = 0.0f;
  pauseCountersFont->MeasureText(text, &w, &h, false);
  const float cx = layout.width * 0.5f;
  // The top of the text, not its middle, so half its height is taken off. At height 1080 a text 40
  // high starts at 520, and with the 16-unit border the box runs from 504 to 576.
  const float cy = layout.height * 0.5f - h * 0.5f;
  RenderContext* context = Context();
  const bool depthTest = context != nullptr && context->SetDepthTest(false);
  DrawScreenRectangle(cx - w * 0.5f - 16.0f, cy - 16.0f, w + 32.0f, h + 32.0f, kModalBoxColour);
  DrawShadowedText(*pauseCountersFont, cx, cy, text, kModalShadow, kOpaqueWhite, 0.0f);
  if (context != nullptr) context->SetDepthTest(depthTest);
}

void HUDUI::DrawVideoSafeShading() {
  if (GetGlobals().systemShowVideosafe == 0) return;
  const UiLayout l = GetUiLayout();
  RenderContext* context = Context();
  const bool depthTest = context != nullptr && context->SetDepthTest(false);
  // The side bands span only the safe height, so the translucent bands never overlap and darken
  // the corners twice. The bottom and right margins are taken to equal the top and left ones.
  DrawScreenRectangle(0.0f, 0.0f, l.width, l.safeTop, kVideoSafeShading);
  DrawScreenRectangle(0.0f, l.safeTop + l.safeHeight, l.width, l.safeTop, kVideoSafeShading);
  DrawScreenRectangle(0.0f, l.safeTop, l.safeLeft, l.safeHeight, kVideoSafeShading);
  DrawScreenRectangle(l.safeLeft + l.safeWidth, l.safeTop, l.safeLeft, l.safeHeight, kVideoSafeShading);
  if (context != nullptr) context->SetDepthTest(depthTest);
}
