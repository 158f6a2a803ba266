#pragma once

// A GL renderer with an engine core beside it (active camera, input clock, world settings at
// their defaults) and a small colour target with a readable depth buffer, for the effects
// that ask the engine for the camera.

#include <memory>
#include <string>

#include "foundation/CommandLine.h"
#include "foundation/FileSystem.h"
#include "foundation/math/Matrix4.h"
#include "render/world/WorldSettings.h"
#include "scene/EngineServices.h"
#include "scene/SceneManager.h"
#include "scene/TorvaCamera.h"
#include "scene/TorvaEngine.h"
#include "tests/render/RenderGlTestSupport.h"

class EffectGlTest : public RenderGlTest {
 protected:
  void TearDown() override {
    ClearScene();
    if (TorvaEngine* engine = TorvaEngine::Instance()) engine->SetActiveCamera(nullptr);
    TorvaEngine::Destroy();
    if (!previousRoot_.empty()) GetFileSystem().SetDataRoot(previousRoot_);
    RenderGlTest::TearDown();
  }

  // The renderer, the engine and a size x size target with depth, cleared black at depth 1.
  bool OpenScene(int size) {
    previousRoot_ = GetFileSystem().GetDataRoot();
    GetFileSystem().SetDataRoot(data_.Path() + "/");
    EngineServices::Install(nullptr);
    TorvaEngine::SetCommandLine(CommandLine(std::string_view{}));
    if (!OpenRenderer(2, 64, 64)) return false;
    TorvaEngine* engine = TorvaEngine::Create("", false);
    if (engine == nullptr) {
      ADD_FAILURE() << "no engine";
      return false;
    }
    ReadWorldConfig("effect_gl");  // no file: the defaults
    camera_.nearPlane = 0.1f;
    camera_.farPlane = 100.0f;
    camera_.aspectRatio = 1.0f;
    engine->SetActiveCamera(&camera_);
    size_ = size;
    target_ = std::make_unique<RenderTarget>(
        renderer_->GetDevice(), renderer_->GetDeviceContext(), size, size, platform::GpuFormat::R8G8B8A8_Unorm,
        RenderTarget::kColor | RenderTarget::kDepthStencil | RenderTarget::kDepthReadable);
    renderer_->BeginFrame(true);
    Context().SetRenderTarget(target_.get(), true, true);
    Context().Clear(0xFF000000u, true, true, true);
    Context().SetRenderState(RenderContext::kStateAlphaBlendEnable, 0);
    return true;
  }

  // Destroys and deletes what a test put in the engine's scene, with the scripts on it. The
  // engine's own teardown only orphans the root's children and leaves the killed scripts
  // queued, so without this they outlive the test.
  static void ClearScene() {
    TorvaEngine* engine = TorvaEngine::Instance();
    if (SceneManager* scene = engine != nullptr ? engine->GetSceneManager() : nullptr) scene->Reset();
  }

  // The camera at eye looking along forward; the context's matrices follow it.
  void Look(const Vector3& eye, const Vector3& forward) {
    camera_.SetPosition(eye);
    camera_.SetRotationFromDirection(forward);
    camera_.GetViewMatrix(Context().viewMatrix);
    Context().projectionMatrix = camera_.GetProjectionMatrix();
  }

  GlImage Image() { return ReadTexture(target_->GetColorTexture()); }

  static float Brightness(const GlPixel& p) { return p.r + p.g + p.b; }

  TorvaCamera camera_;
  FileTestFolder data_;
  std::string previousRoot_;
};
