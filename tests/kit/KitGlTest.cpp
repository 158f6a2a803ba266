// The first frames of the shop the game boots into and of the demo level, on the OpenGL
// device offscreen, loaded through the kit and seen from the game's own camera, read back
// from the scene target: the world is there, not an empty clear. Skipped where no GL 4.5
// context can be made.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <set>
#include <string>
#include <tuple>

#include "kit/GameKit.h"
#include "objects/CameraManager.h"
#include "objects/GameCam.h"
#include "particles/FireFlyNode.h"
#include "platform/FileTestFolder.h"
#include "platform/ScopedEnv.h"
#include "render/RenderGlTestSupport.h"
#include "render/device/RenderTarget.h"
#include "render/device/TorvaRenderer.h"
#include "scene/TorvaEngine.h"

namespace {

GlImage ReadSceneTarget(TorvaRenderer& renderer) {
  return ReadGpuTexture(renderer, renderer.GetSceneTarget()->GetColorTexture());
}

// A clear is one colour; the sky, the ground and the buildings are many. Colours are
// counted in coarse steps so dithering and lighting noise add none.
void ExpectAWorld(const GlImage& image) {
  ASSERT_GT(image.width, 0);
  std::set<std::tuple<int, int, int>> colours;
  int lit = 0;
  for (const GlPixel& pixel : image.pixels) {
    colours.insert({int(pixel.r) / 16, int(pixel.g) / 16, int(pixel.b) / 16});
    if (pixel.r + pixel.g + pixel.b > 60.0f) ++lit;
  }
  EXPECT_GE(colours.size(), 8u);
  EXPECT_GT(lit, static_cast<int>(image.pixels.size()) / 4);
}

TEST(KitGl, TheShopAndTheDemoLevelsFirstFramesShowTheirWorlds) {
  FileTestFolder shaderCache;
  ScopedEnv videoDriver("SDL_VIDEODRIVER", "offscreen");
  ScopedEnv audioDriver("SDL_AUDIODRIVER", "dummy");
  ScopedEnv mesaCache("MESA_SHADER_CACHE_DIR", shaderCache.Path().c_str());
  GameKit kit;
  KitOptions options;
  options.onScreen = true;
  const bool started = kit.Start(options);
  auto* renderer = TorvaEngine::Instance() != nullptr
                       ? dynamic_cast<TorvaRenderer*>(TorvaEngine::Instance()->GetRenderer())
                       : nullptr;
  if (!started && renderer == nullptr) GTEST_SKIP() << "no OpenGL 4.5 device: " << kit.Error();
  ASSERT_TRUE(started) << kit.Error();
  ASSERT_TRUE(kit.Session().GetResult().onScreen);
  // The shop the game boots into, then the demo level reached by name.
  for (const char* level : {"zumboshop", "frenchQuarter"}) {
    SCOPED_TRACE(level);
    if (std::string(level) == "frenchQuarter") {
      ASSERT_TRUE(kit.LoadLevel("frenchQuarter", "courtyard")) << kit.Error();
    }
    ASSERT_TRUE(kit.StepUntilLoaded());
    ASSERT_TRUE(kit.Step(1));
    // The game's camera draws it, not one of the test's.
    ASSERT_NE(kit.CurrentCamera(), nullptr);
    ExpectAWorld(ReadSceneTarget(*renderer));
  }
}

// The demo level's fountain spray through the fountain camera turned to face it, whose view
// leaves out the world origin: the frame with the spray differs from the frame without it
// where the spray stands, and hardly anywhere else.
TEST(KitGl, TheFountainSprayShowsThroughACameraThatDoesNotSeeTheOrigin) {
  FileTestFolder shaderCache;
  ScopedEnv videoDriver("SDL_VIDEODRIVER", "offscreen");
  ScopedEnv audioDriver("SDL_AUDIODRIVER", "dummy");
  ScopedEnv mesaCache("MESA_SHADER_CACHE_DIR", shaderCache.Path().c_str());
  GameKit kit;
  KitOptions options;
  options.onScreen = true;
  const bool started = kit.Start(options);
  auto* renderer = TorvaEngine::Instance() != nullptr
                       ? dynamic_cast<TorvaRenderer*>(TorvaEngine::Instance()->GetRenderer())
                       : nullptr;
  if (!started && renderer == nullptr) GTEST_SKIP() << "no OpenGL 4.5 device: " << kit.Error();
  ASSERT_TRUE(started) << kit.Error();
  ASSERT_TRUE(kit.LoadLevel("frenchQuarter", "courtyard")) << kit.Error();
  ASSERT_TRUE(kit.StepUntilLoaded());
  auto* spray = dynamic_cast<FireFlyNode*>(kit.FindNode("fountainspray1"));
  ASSERT_NE(spray, nullptr);
  RestorePlayerCamera(0.0f);
  GameCam* fountainCam = SwitchToCamera("fountainCam", 0.0f, false, 0.0f);
  ASSERT_NE(fountainCam, nullptr);
  // Turned from its place south of the fountain to face the spray.
  fountainCam->SetRotationFromDirection(spray->GetWorldPosition() - fountainCam->GetWorldPosition());
  ASSERT_TRUE(kit.Step(2));
  TorvaCamera* camera = kit.CurrentCamera();
  ASSERT_EQ(camera, static_cast<TorvaCamera*>(fountainCam));

  // Where the camera puts a world point in the scene target.
  Matrix4 view;
  camera->GetViewMatrix(view);
  Matrix4 viewProj;
  Matrix4::Multiply(view, camera->GetProjectionMatrix(), viewProj);
  const auto project = [&](const Vector3& p, int& x, int& y) {
    const Vector4 clip = viewProj.TransformVector4(Vector4(p, 1.0f));
    x = static_cast<int>((clip.x / clip.w + 1.0f) * 0.5f * static_cast<float>(renderer->GetSceneWidth()));
    y = static_cast<int>((1.0f - clip.y / clip.w) * 0.5f * static_cast<float>(renderer->GetSceneHeight()));
    return clip.w > 0.0f;
  };
  int x = 0;
  int y = 0;
  EXPECT_FALSE(project(Vector3{0.0f, 0.0f, 0.0f}, x, y));  // behind the camera
  // The spray's box: two units about the nozzle, three above and one below.
  const Vector3 at = spray->GetWorldPosition();
  int left = renderer->GetSceneWidth();
  int top = renderer->GetSceneHeight();
  int right = 0;
  int bottom = 0;
  for (const Vector3& corner : {Vector3{-2, -1, -2}, Vector3{2, -1, -2}, Vector3{-2, 3, -2}, Vector3{2, 3, -2},
                                Vector3{-2, -1, 2}, Vector3{2, -1, 2}, Vector3{-2, 3, 2}, Vector3{2, 3, 2}}) {
    ASSERT_TRUE(project(at + corner, x, y));
    left = std::min(left, x);
    right = std::max(right, x);
    top = std::min(top, y);
    bottom = std::max(bottom, y);
  }
  ASSERT_LT(left, right);
  ASSERT_LT(top, bottom);

  const GlImage shown = ReadSceneTarget(*renderer);
  spray->SetFlags(TorvaSceneNode::kFlagHidden, true, false);
  ASSERT_TRUE(kit.Step(1));
  const GlImage hidden = ReadSceneTarget(*renderer);
  ASSERT_EQ(shown.pixels.size(), hidden.pixels.size());
  int inside = 0;
  int outside = 0;
  for (int py = 0; py < shown.height; ++py) {
    for (int px = 0; px < shown.width; ++px) {
      const GlPixel a = shown.At(px, py);
      const GlPixel b = hidden.At(px, py);
      const float change = std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b);
      if (change < 24.0f) continue;
      (px >= left && px <= right && py >= top && py <= bottom ? inside : outside) += 1;
    }
  }
  EXPECT_GE(inside, 200) << "outside " << outside;
  EXPECT_LT(outside, inside) << "inside " << inside;
}

}  // namespace
