#include "render/device/LoadScreen.h"

#include <algorithm>
#include <utility>

#include "foundation/CoreSystem.h"
#include "render/device/RenderContext.h"
#include "render/assets/TextureCache.h"
#include "render/device/TorvaRenderer.h"
#include "scene/InputManager.h"
#include "scene/TorvaEngine.h"

namespace {

std::unique_ptr<LoadScreen>& FadingScreen() {
  static std::unique_ptr<LoadScreen> screen;
  return screen;
}

std::function<double()>& ClockOverride() {
  static std::function<double()> clock;
  return clock;
}

double Now() {
  const std::function<double()>& clock = ClockOverride();
  return clock ? clock() : GetSeconds();
}

InputManager* Input() {
  TorvaEngine* engine = TorvaEngine::Instance();
  return engine != nullptr ? engine->GetInputManager() : nullptr;
}

void SetInputBlocked(bool blocked) {
  if (InputManager* input = Input(); input != nullptr) input->inputBlocked = blocked;
}

TorvaRenderer* DrawingRenderer() {
  TorvaRenderer* renderer = GetRenderer();
  return renderer != nullptr && renderer->IsCreated() ? renderer : nullptr;
}

// One plain level of the scene size and the copy's format: what a copy of the scene target fits.
bool IsSceneCopyShape(const platform::GpuTexture2DDesc& desc, int width, int height) {
  return desc.width == static_cast<std::uint32_t>(width) && desc.height == static_cast<std::uint32_t>(height) &&
         desc.format == platform::GpuFormat::B8G8R8A8_Unorm && desc.mipLevels == 1 && desc.arraySize == 1 &&
         desc.sampleCount == 1;
}

bool FitsSceneCopy(const TextureHandle& texture, int width, int height) {
  const TextureData* data = texture ? texture->staticPart.get() : nullptr;
  if (data == nullptr || data->isCube || data->texture == nullptr || data->view == nullptr ||
      data->texture->GetKind() != platform::GpuResourceKind::Texture2D) {
    return false;
  }
  return IsSceneCopyShape(static_cast<const platform::GpuTexture2D&>(*data->texture).GetDesc(), width, height);
}

// A custom texture holding a copy of the renderer's scene target; empty when there is no
// renderer, texture cache or scene target. `reuse` is copied into instead of making a
// texture when it fits, which spares a second full-size texture per load.
TextureHandle CopySceneTarget(const TextureHandle& reuse = {}) {
  TorvaRenderer* renderer = DrawingRenderer();
  TextureCache* cache = GetTextureCache();
  if (renderer == nullptr || cache == nullptr) return {};
  const int width = renderer->GetSceneWidth();
  const int height = renderer->GetSceneHeight();
  if (width <= 0 || height <= 0) return {};
  RenderTarget* scene = renderer->GetSceneTarget();
  platform::GpuTexture2D* source = scene != nullptr ? scene->GetColorTexture() : nullptr;
  platform::GpuDeviceContext* context = renderer->GetDeviceContext();
  const bool copies = source != nullptr && context != nullptr;
  // The copy covers every texel of a new texture, so it is not filled first; one the
  // copy cannot fill shows magenta as any texture made without pixels.
  const TextureData::EmptyFill empty = copies && IsSceneCopyShape(source->GetDesc(), width, height)
                                           ? TextureData::EmptyFill::None
                                           : TextureData::EmptyFill::Magenta;
  TextureHandle copy = FitsSceneCopy(reuse, width, height)
                           ? reuse
                           : cache->CreateCustomTexture(nullptr, static_cast<std::uint32_t>(width),
                                                        static_cast<std::uint32_t>(height),
                                                        platform::GpuFormat::B8G8R8A8_Unorm, empty);
  if (copy && copy->staticPart != nullptr && copy->staticPart->texture != nullptr && copies) {
    context->CopyResource(copy->staticPart->texture.get(), source);
  }
  return copy;
}

// Draws the screen over whatever is bound, with the depth test off.
void DrawWithoutDepth(LoadScreen& screen, float opacity) {
  RenderContext* context = GetRenderContext();
  const bool depthTest = context != nullptr ? context->SetDepthTest(false) : false;
  screen.Draw(opacity);
  if (context != nullptr) context->SetDepthTest(depthTest);
}

}  // namespace

LoadScreen::LoadScreen() {
  target = std::make_unique<RenderTarget>(kTargetWidth, kTargetHeight, platform::GpuFormat::B8G8R8A8_Unorm,
                                          RenderTarget::kColor | RenderTarget::kDepthStencil);
  snapshot = CopySceneTarget();
  if (snapshot) snapshot->name = "Load Screen";
}

LoadScreen::~LoadScreen() {
  // Deleted while its fade-out ran: the fade must not delete it again.
  std::unique_ptr<LoadScreen>& fading = FadingScreen();
  if (fading.get() == this) (void)fading.release();
  snapshot.Reset();
}

void LoadScreen::OnFade(bool, float) {}

void LoadScreen::Animate() {}

void LoadScreen::OnFadeComplete(bool) {}

void LoadScreen::RenderFrame(bool fadeIn, float duration) {
  // A negative or NaN duration would never end a fade.
  if (!(duration > 0.0f)) duration = 0.0f;

  if (!fadeIn) {
    // The fade-out runs over the level, whose hero may already have his control: the pads
    // are not blocked for it, as the keyboard never is.
    fadeDuration = duration;
    fadeSteps_ = 0;
    std::unique_ptr<LoadScreen>& fading = FadingScreen();
    if (fading.get() != this) fading.reset(this);
    InputManager* input = Input();
    fadeStart = fadeClock = input != nullptr ? input->realTimeF : 0.0f;
    return;
  }

  SetInputBlocked(true);
  // The snapshot is released below anyway; the last frame goes into its texture.
  TextureHandle lastFrame = CopySceneTarget(snapshot);
  platform::GpuShaderResourceView* lastFrameView =
      lastFrame && lastFrame->staticPart != nullptr ? lastFrame->staticPart->view.get() : nullptr;
  TorvaEngine* engine = TorvaEngine::Instance();

  // Fixed steps of 1/60 s, whatever the real frame time; counted rather than added to the
  // clock value so that the loop always ends.
  float progress = 1.0f;
  for (int step = 1;; ++step) {
    const float elapsed = static_cast<float>(step) * kFadeStep;
    progress = duration == 0.0f ? 1.0f : std::clamp(elapsed / duration, 0.0f, 1.0f);
    if (elapsed > duration) break;
    Animate();
    OnFade(true, progress);
    if (engine != nullptr) engine->BeginFrame();
    if (TorvaRenderer* renderer = DrawingRenderer(); renderer != nullptr) {
      renderer->BeginFrame(true);
      renderer->UpscaleToBackBuffer(false);
      if (lastFrameView != nullptr) renderer->DrawFullScreenTexture(lastFrameView, 1.0f);
      DrawWithoutDepth(*this, progress);
      renderer->EndFrame();
    }
    if (engine != nullptr) engine->PumpMessages();
  }

  OnFade(true, progress);
  OnFade(true, 1.0f);
  finishedAt = lastUpdate = static_cast<float>(Now());
  snapshot.Reset();
  SetInputBlocked(false);
  OnFadeComplete(true);
  lastFrame.Reset();
}

void LoadScreen::UpdateFade() {
  ++fadeSteps_;
  const float elapsed = static_cast<float>(fadeSteps_) * kFadeStep;
  fadeClock = fadeStart + elapsed;
  if (elapsed >= fadeDuration) {
    // The running fade owns the screen; it goes when this call returns.
    std::unique_ptr<LoadScreen> self;
    std::unique_ptr<LoadScreen>& fading = FadingScreen();
    if (fading.get() == this) self = std::move(fading);
    OnFadeComplete(false);
    self.reset();
    SetInputBlocked(false);
    return;
  }
  const float progress = fadeDuration == 0.0f ? 1.0f : elapsed / fadeDuration;
  OnFade(false, progress);
  DrawWithoutDepth(*this, 1.0f - progress);
}

void PumpLoadScreen(LoadScreen& screen) {
  const float now = static_cast<float>(Now());
  if (screen.lastUpdate > 0.0f && screen.lastUpdate + screen.updateInterval > now) return;
  screen.lastUpdate = now;
  screen.Animate();

  // The engine's frame start: frame count and time, input, expired debug shapes.
  TorvaEngine* engine = TorvaEngine::Instance();
  if (engine != nullptr) engine->BeginFrame();
  if (TorvaRenderer* renderer = DrawingRenderer(); renderer != nullptr) {
    renderer->BeginFrame(true);
    renderer->UpscaleToBackBuffer(false);
    screen.Draw(1.0f);
    renderer->EndFrame();
  }
  if (engine != nullptr) engine->PumpMessages();
}

LoadScreen* GetFadingLoadScreen() { return FadingScreen().get(); }

void DestroyFadingLoadScreen() {
  std::unique_ptr<LoadScreen> screen = std::move(FadingScreen());
  if (screen != nullptr) SetInputBlocked(false);
}

void SetLoadScreenClock(std::function<double()> clock) { ClockOverride() = std::move(clock); }

double GetLoadScreenClock() { return Now(); }
