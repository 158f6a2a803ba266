/*
 * Shows the loading picture, titles, save indicator and title warning. The constructor picks the
 * texts and textures once, and Draw puts them together from the current opacity and the warning
 * and save states. RenderFrame comes before the base class's own fade: on the way out it first
 * runs the warning as a loop of complete frames, which holds the thread until the warning is over.
 * OnFade scales the volumes along with the screen, and Finish updates and draws the level once.
 */
#include "ui/TaddoLoadScreen.h"

#include <algorithm>
#include <cmath>

#include "core/CutsceneMusic.h"
#include "core/FontManager.h"
#include "core/GameUiInterface.h"
#include "core/LocalizedStrings.h"
#include "core/MusicManager.h"
#include "core/TaddoGameOptions.h"
#include "foundation/Strings.h"
#include "objects/CameraManager.h"
#include "render/assets/BitmapFont.h"
#include "render/assets/TextureCache.h"
#include "render/device/RenderContext.h"
#include "render/device/RenderLayerList.h"
#include "render/device/TorvaRenderer.h"
#include "render/shaders/BuiltInShaders.h"
#include "scene/InputManager.h"
#include "scene/SceneManager.h"
#include "scene/SoundManager.h"
#include "scene/TorvaEngine.h"
#include "shared/TrolleyRegistry.h"
#include "ui/UINode.h"

namespace {

constexpr const char* kShopLevel = "zumboshop";
// One pass adds 1/60 to the rise and later to the hold, so the warning is timed in passes, not by
// a clock.
constexpr float kWarningPassStep = 1.0f / static_cast<float>(TaddoLoadScreen::kWarningRisePasses);

float GameClock() {
  const InputManager* input = GetEngineInput();
  return input != nullptr ? input->gameTimeF : 0.0f;
}

std::u16string Localized(const std::string& key) {
  if (key.empty()) return {};
  const char16_t* text = GetLocalizedStrings().GetString(key, false);
  // A missing string becomes an empty one, which Draw takes as no title.
  return text != nullptr ? std::u16string(text) : std::u16string();
}

TextureHandle LoadScreenTexture(const std::string& name) {
  TextureCache* cache = GetTextureCache();
  return cache != nullptr ? cache->Get(name) : TextureHandle();
}

// The clamp comes before the shift because 256 would lose its top bit there and turn into alpha 0.
uint32_t WhiteWithAlpha(int alpha) { return (static_cast<uint32_t>(std::clamp(alpha, 0, 255)) << 24) | 0xFFFFFFu; }

void DrawTextured(const TextureHandle& texture, float left, float top, float right, float bottom, float u0, float u1,
                  uint32_t colour) {
  RenderContext* context = GetRenderContext();
  if (context == nullptr) return;
  context->SelectBasicPixelShader();
  context->SetTexture(0, texture);
  context->SetRenderState(RenderContext::kStateSrcBlend, platform::GpuBlend::SrcAlpha);
  context->SetRenderState(RenderContext::kStateDestBlend, platform::GpuBlend::InvSrcAlpha);
  context->SetRenderState(RenderContext::kStateAlphaBlendEnable, RenderContext::kStateOn);
  // The corners run clockwise from the top left. The texture's full height is used, while u0 and
  // u1 can cut out an upright strip, as the icon's frames need.
  const ScreenQuadCorner corners[4] = {{left, top, 0.0f, 1.0f, colour, u0, 0.0f},
                                       {right, top, 0.0f, 1.0f, colour, u1, 0.0f},
                                       {right, bottom, 0.0f, 1.0f, colour, u1, 1.0f},
                                       {left, bottom, 0.0f, 1.0f, colour, u0, 1.0f}};
  DrawScreenQuad(corners);
}

float TextureWidth(const TextureHandle& texture) {
  // A texture that is not there counts as 0 wide, so callers need no check of their own.
  return texture && texture->staticPart != nullptr ? static_cast<float>(texture->staticPart->width) : 0.0f;
}
float TextureHeight(const TextureHandle& texture) {
  return texture && texture->staticPart != nullptr ? static_cast<float>(texture->staticPart->height) : 0.0f;
}

}  // namespace

TaddoLoadScreen::TaddoLoadScreen(const std::string& levelPath, const std::string& areaName, bool saving) {
  intro_ = areaName == "intro";
  if (InputManager* input = GetEngineInput()) input->ShowCursor(false, false);

  FontManager& fonts = FontManager::Get();
  areaFont_ = fonts.GetFont("main_white");
  levelFont_ = fonts.GetFont("main_white");
  saveText_ = Localized("save");

  std::string level = GetFileName(levelPath);
  // An empty path stands for the shop. The shop gets no level title, and since Draw tests that
  // title for both texts, its area title is not drawn either.
  if (level.empty()) level = kShopLevel;
  if (level != kShopLevel) levelTitle_ = Localized(level);
  areaTitle_ = Localized(areaName);

  updateInterval = 0.33f;
  if (saving) {
    saveStart_ = GameClock();
    saving_ = true;
  }

  // Area names come from saves: only a plain name may become a texture name.
  if (!intro_ && TrolleyRegistry::IsPlainLevelName(areaName)) {
    picture_ = LoadScreenTexture("loadscreen_" + (areaName.empty() ? std::string(kShopLevel) : areaName));
    pictureShown_ = true;
  }
  // Three cases end here: the intro, an area name that was refused, and an area whose picture was
  // not found. All of them turn on the title warning.
  if (!picture_) {
    picture_ = LoadScreenTexture(intro_ ? "plixlogo1080p" : "loadScreen");
    pictureShown_ = true;
    titleWarning_ = true;
  }
  icon_ = LoadScreenTexture("game://media/loadsaveanim.dds");
}

TaddoLoadScreen::~TaddoLoadScreen() = default;

bool TaddoLoadScreen::IsSaveIndicatorShown() const {
  if (saveFailed_) return false;
  // A save that takes 1 second shows for 3, one that takes 5 shows for 5. Without a save the
  // hugely negative start time makes the first test fail. A failed save has already returned
  // false, even with the warning up.
  return GameClock() - saveStart_ < kMinimumSaveSeconds || saving_ || warningOpacity_ > 0.0f;
}

void TaddoLoadScreen::Draw(float opacity) {
  const UiLayout layout = GetUiLayout();
  // The extra half lets an opacity just under 1 still reach full alpha: 0.999 gives 255, where a
  // factor of 255 would give 254.
  const int alpha = static_cast<int>(std::clamp(opacity, 0.0f, 1.0f) * 255.5f);
  const uint32_t white = WhiteWithAlpha(alpha);

  // Once the warning is done the fallback picture stays away, so the black fades straight into the
  // level instead of showing the picture again.
  if (pictureShown_ && !(titleWarning_ && warningDone_) && picture_) {
    DrawTextured(picture_, 0.0f, 0.0f, layout.width, layout.height, 0.0f, 1.0f, white);
  }

  if (!levelTitle_.empty()) {
    if (levelFont_ != nullptr) {
      // Both font pointers come from the same font name, so the scale is set before a text is
      // drawn and put back to 1 afterwards.
      levelFont_->SetScale(0.75f, 0.75f);
      levelFont_->DrawText(85.0f, 855.0f, white, levelTitle_.c_str(), 0, 0.0f);
      levelFont_->SetScale(1.0f, 1.0f);
    }
    if (areaFont_ != nullptr) {
      areaFont_->SetScale(1.0f, 1.0f);
      areaFont_->DrawText(85.0f, 895.0f, white, areaTitle_.c_str(), 0, 0.0f);
    }
  }

  // Once the warning has shown, it fades out with the screen.
  if (titleWarning_ && warningDone_) warningOpacity_ = std::clamp(opacity, 0.0f, 1.0f);
  if (titleWarning_ && warningOpacity_ > 0.0f) {
    const int warningAlpha = static_cast<int>(warningOpacity_ * 255.0f);
    // Black laid over the picture at the warning's opacity: the picture darkens as the text
    // appears.
    DrawScreenRectangle(0.0f, 0.0f, layout.width, layout.height, static_cast<uint32_t>(warningAlpha) << 24);
    if (areaFont_ != nullptr) {
      const std::u16string warning = Localized("title_warning");
      areaFont_->SetScale(0.8f, 0.8f);
      areaFont_->DrawText(layout.width * 0.5f, 850.0f, WhiteWithAlpha(warningAlpha), warning.c_str(),
                          BitmapFont::kAlignCentre, 950.0f);
      areaFont_->SetScale(1.0f, 1.0f);
    }
  }

  if (IsSaveIndicatorShown()) DrawIndicator(opacity);
}

void TaddoLoadScreen::DrawIndicator(float opacity) {
  const double now = GetLoadScreenClock();
  // Capped so that a long gap between drawn frames moves the icon one frame at most.
  iconAnimationTime_ += static_cast<float>(kIconFrames) * std::min(static_cast<float>(now - iconClock_), 0.125f);
  iconClock_ = now;

  // Over the warning the indicator takes the warning's opacity.
  const int alpha = titleWarning_ && warningOpacity_ > 0.0f
                        ? static_cast<int>(warningOpacity_ * 255.0f)
                        : static_cast<int>(std::clamp(opacity, 0.0f, 1.0f) * 255.5f);
  const uint32_t white = WhiteWithAlpha(alpha);
  const float width = TextureWidth(icon_);
  const float height = TextureHeight(icon_);
  if (icon_) {
    // The frames run backwards from the last: time 0 gives u 0.875, time 2.5 gives trunc(4.5) *
    // 0.125 = 0.5. From time 8 on u is negative, so the animation relies on the texture repeating.
    const float frame = std::trunc(static_cast<float>(kIconFrames - 1) - iconAnimationTime_) * 0.125f;
    DrawTextured(icon_, kIconX, kIconY, kIconX + width / kIconFrames, kIconY + height, frame, frame + 0.125f, white);
  }
  if (levelFont_ != nullptr) {
    levelFont_->SetScale(0.5f, 0.5f);
    // A sixteenth of the strip is half of one of its 8 frames, which centres the text under the
    // icon, moved 5 to the right.
    levelFont_->DrawText(kIconX + width / 16.0f + 5.0f, kIconY + height + 3.0f, white, saveText_.c_str(),
                         BitmapFont::kAlignCentre, 0.0f);
    levelFont_->SetScale(1.0f, 1.0f);
  }
}

void TaddoLoadScreen::OnFade(bool comingUp, float progress) {
  // As the screen comes up the sound goes down: progress 0.25 leaves 0.75 of the chosen volume,
  // while on the way out it gives 0.25. The options themselves are not changed.
  const float factor = comingUp ? 1.0f - progress : progress;
  const TaddoGameOptions& options = GetGameOptions();
  const float music = options.musicVolume * factor;
  SetSoundVolume(options.soundVolume * factor);
  SetMusicVolume(music);
  // Streams are stopped once they are silent. With the music option at 0 that is so from the first
  // step of the fade.
  if (comingUp && music == 0.0f) {
    if (SoundManager* sound = SoundManager::Instance()) sound->StopAllStreamers();
  }
}

void TaddoLoadScreen::Animate() {
  if (MusicManager* music = MusicManager::Get()) music->Update();
  UpdateCutsceneMusic();
}

void TaddoLoadScreen::RenderFrame(bool comingUp, float duration) {
  // The done flag lets the warning run once, however often a fade-out is rendered.
  if (!comingUp && titleWarning_ && !warningDone_) {
    InputManager* input = GetEngineInput();
    if (input != nullptr) input->inputBlocked = true;
    TorvaEngine* engine = TorvaEngine::Instance();
    float b = 0.0f;
    // A quit asked for during the warning ends it at once.
    while (warningHold_ <= kWarningHoldSeconds && !TorvaEngine::IsQuitRequested()) {
      // The rise reaches 1 after about 60 passes and stays there; the hold then starts counting,
      // which makes some 180 passes in all.
      b = std::min(1.0f, b + kWarningPassStep);
      Animate();
      OnFade(false, b);
      if (engine != nullptr) engine->BeginFrame();
      TorvaRenderer* renderer = GetRenderer();
      // Without a created renderer the loop still counts its passes and pumps messages, so it
      // comes to an end all the same.
      const bool drawing = renderer != nullptr && renderer->IsCreated();
      RenderContext* context = drawing ? renderer->GetContext() : nullptr;
      if (drawing) renderer->BeginFrame(true);
      const bool depthTest = context != nullptr ? context->SetDepthTest(false) : false;
      warningOpacity_ = b;
      if (b >= 1.0f) warningHold_ += kWarningPassStep;
      // The screen itself is drawn at full opacity; the warning's own opacity does the fading.
      Draw(1.0f);
      if (context != nullptr) context->SetDepthTest(depthTest);
      if (drawing) renderer->EndFrame();
      // The loop keeps the thread to itself, so window messages must be handled within it.
      if (engine != nullptr) engine->PumpMessages();
      ++warningPasses_;
    }
    warningDone_ = true;
    // The warning's block ends with the warning: the fade-out that follows runs over the
    // level, whose hero may already have his control.
    if (input != nullptr) input->inputBlocked = false;
  }
  LoadScreen::RenderFrame(comingUp, duration);
}

void TaddoLoadScreen::Finish() {
  TorvaEngine* engine = TorvaEngine::Instance();
  // Without an active camera there is no view to draw, and the level is not updated either.
  if (engine == nullptr || engine->GetActiveCamera() == nullptr) return;
  // The order matters: the cameras are updated after the scene they look at, and the chosen one is
  // made active before the layers are drawn, so the first picture already shows the level's
  // current state.
  if (SceneManager* scene = engine->GetSceneManager()) scene->Update();
  if (CameraManager* cameras = GetCameraManager()) {
    cameras->Update();
    if (TorvaCamera* camera = cameras->UpdateRenderCamera()) engine->SetActiveCamera(camera);
  }
  if (HUDUIBase* hud = CoreServices::GetCurrentHud()) hud->LateUpdate();
  GetRenderLayerList().RenderAll(true);
}
