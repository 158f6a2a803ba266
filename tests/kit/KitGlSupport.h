#pragma once

// What the kit's OpenGL tests share: the game started on screen, its frames read back, and a
// player's options file that asks for a plain window of a given size.

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "core/TaddoGameOptions.h"
#include "objects/CameraManager.h"
#include "objects/GameCam.h"
#include "kit/GameKit.h"
#include "platform/FileTestFolder.h"
#include "platform/OffscreenGl.h"
#include "render/RenderGlTestSupport.h"
#include "render/device/RenderTarget.h"
#include "render/device/TorvaRenderer.h"
#include "scene/InputManager.h"
#include "scene/TorvaCamera.h"
#include "scene/TorvaEngine.h"

// Starts the kit on screen and says whether it started. The renderer is null where no OpenGL
// 4.5 device could be made (the test skips); a device with a failed start is a failure.
inline TorvaRenderer* StartOnScreen(GameKit& kit, KitOptions options, bool& started) {
  options.onScreen = true;
  started = kit.Start(options);
  TorvaEngine* engine = TorvaEngine::Instance();
  return engine != nullptr ? dynamic_cast<TorvaRenderer*>(engine->GetRenderer()) : nullptr;
}

// Starts the kit on screen and steps until the shop the game boots into has loaded. False
// where no OpenGL 4.5 device could be made (the test skips) or the start failed (a failure).
inline bool StartShopOnScreen(GameKit& kit, TorvaRenderer*& renderer, const KitOptions& options = {}) {
  bool started = false;
  renderer = StartOnScreen(kit, options, started);
  if (!started && renderer == nullptr) return false;
  EXPECT_TRUE(started) << kit.Error();
  EXPECT_TRUE(kit.StepUntilLoaded());
  return started;
}

// The frame the game drew last, read back from the renderer's scene target.
inline GlImage ReadSceneTarget(TorvaRenderer& renderer) {
  return ReadGpuTexture(renderer, renderer.GetSceneTarget()->GetColorTexture());
}

// Where the camera puts a world point in the renderer's scene target; false when the point
// is behind the camera.
inline bool ProjectToScene(TorvaCamera& camera, const TorvaRenderer& renderer, const Vector3& p, int& x, int& y) {
  Matrix4 view;
  camera.GetViewMatrix(view);
  Matrix4 viewProj;
  Matrix4::Multiply(view, camera.GetProjectionMatrix(), viewProj);
  const Vector4 clip = viewProj.TransformVector4(Vector4(p, 1.0f));
  x = static_cast<int>((clip.x / clip.w + 1.0f) * 0.5f * static_cast<float>(renderer.GetSceneWidth()));
  y = static_cast<int>((1.0f - clip.y / clip.w) * 0.5f * static_cast<float>(renderer.GetSceneHeight()));
  return clip.w > 0.0f;
}

// A camera of the test's own at `eye` looking at `at`, with the scene target's aspect (and
// `fieldOfView` when above 0), added to the camera manager as `name` and made current.
inline GameCam* AimTestCamera(TorvaRenderer& renderer, const std::string& name, const Vector3& eye, const Vector3& at,
                              float fieldOfView = 0.0f) {
  auto made = std::make_unique<GameCam>();
  // placed by hand: a shot through it reads the drawing alone
  made->SetPosition(eye);
  made->SetRotationFromDirection(at - eye);
  if (fieldOfView > 0.0f) made->SetFieldOfView(fieldOfView);
  made->SetAspectRatio(static_cast<float>(renderer.GetSceneWidth()) / static_cast<float>(renderer.GetSceneHeight()));
  EXPECT_TRUE(GetCameraManager()->AddCamera(name, made.get()));
  GameCam* camera = made.release();
  GetCameraManager()->SetCurrentCamera(name, 0.0f);
  return camera;
}

// The mean colour over the square of `half` pixels round (x, y), inside the image.
inline GlPixel MeanAround(const GlImage& image, int x, int y, int half) {
  GlPixel sum;
  int count = 0;
  for (int v = y - half; v <= y + half; ++v) {
    for (int u = x - half; u <= x + half; ++u) {
      if (u < 0 || v < 0 || u >= image.width || v >= image.height) continue;
      const GlPixel& p = image.At(u, v);
      sum.r += p.r;
      sum.g += p.g;
      sum.b += p.b;
      ++count;
    }
  }
  if (count > 0) {
    sum.r /= static_cast<float>(count);
    sum.g /= static_cast<float>(count);
    sum.b /= static_cast<float>(count);
  }
  return sum;
}

// One frame with no game time passing, read back.
inline GlImage StillFrame(GameKit& kit, TorvaRenderer& renderer) {
  InputManager* input = TorvaEngine::Instance()->GetInputManager();
  const float scale = input->timeScale;
  input->timeScale = 0.0f;
  EXPECT_TRUE(kit.Step(1));
  input->timeScale = scale;
  return ReadSceneTarget(renderer);
}

// The player's options asking for a plain window of this size, where the kit's run keeps its
// per-user folder.
inline void WriteWindowOptions(const std::filesystem::path& folder, int width, int height) {
  std::filesystem::create_directories(folder / "user/ZumboTaddo");
  std::ofstream out(folder / "user/ZumboTaddo/GameSettings.tdf");
  out << "FILE_VERSION = " << TaddoGameOptions::kFileVersion << ";\n"
      << "VIDEO_QUALITY = 2;\nSCREEN_X = 0;\nSCREEN_Y = 0;\n"
      << "SCREEN_WIDTH = " << width << ";\nSCREEN_HEIGHT = " << height << ";\nDISPLAY_MODE = 0;\n";
}

// The kit's options for a start in a window of this size, the kit keeping its files in
// `folder`. The software rasterizer draws every frame, load screens included, at the
// window's size: a test that reads the middle of the frame or shares of it asks for a small
// window.
inline KitOptions InWindow(const FileTestFolder& folder, int width, int height) {
  WriteWindowOptions(folder.Path(), width, height);
  KitOptions options;
  options.folder = folder.Path();
  return options;
}
