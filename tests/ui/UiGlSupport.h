#pragma once

// An interface fixture drawn on the OpenGL device offscreen: the device and its texture
// cache are made before the fixture's own set-up, so what the interface makes (fonts,
// widgets' textures) is made on them, and go after its tear-down.

#include <memory>
#include <string>

#include "platform/OffscreenGl.h"
#include "render/RenderGlTestSupport.h"
#include "render/assets/TextureCache.h"
#include "render/device/DisplayModes.h"
#include "render/device/TorvaRenderer.h"
#include "ui/UINode.h"

namespace ui_gl_test {

template <typename Fixture>
class UiGlFixture : public Fixture {
 protected:
  // A sceneWidth_ x sceneHeight_ scene on the OpenGL device, then the fixture's set-up.
  // Without a device renderer_ stays empty and skipReason_ says why.
  void SetUp() override {
    ResetDisplayState();
    TorvaRenderer::SetBackend(platform::GpuBackend::OpenGL);
    SetDisplayModeRequest(kDisplayModeWindowed, 2, 0, 0, sceneWidth_, sceneHeight_);
    renderer_ = std::make_unique<TorvaRenderer>();
    if (!renderer_->IsCreated()) {
      skipReason_ = renderer_->GetCreationError();
      renderer_.reset();
      Fixture::SetUp();
      return;
    }
    textures_ = std::make_unique<TextureCache>(renderer_->GetDevice());
    OnDeviceOpen();
    Fixture::SetUp();
  }

  void TearDown() override {
    Fixture::TearDown();
    textures_.reset();
    renderer_.reset();
    ResetDisplayState();
    TorvaRenderer::SetBackend(platform::GpuBackend::Headless);
  }

  // What goes on the device before the fixture's set-up.
  virtual void OnDeviceOpen() {}

  // The image's pixel at a point of the 1920 x 1080 layout.
  static GlPixel At(const GlImage& image, float x, float y) {
    const float scale = static_cast<float>(image.width) / GetUiLayout().width;
    return image.At(static_cast<int>(x * scale), static_cast<int>(y * scale));
  }

  // Fixtures whose details are small set a larger scene in their constructor.
  int sceneWidth_ = 480;
  int sceneHeight_ = 270;
  OffscreenGl gl_;
  std::unique_ptr<TorvaRenderer> renderer_;
  std::unique_ptr<TextureCache> textures_;
  std::string skipReason_;
};

}  // namespace ui_gl_test
