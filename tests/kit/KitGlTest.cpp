// The first frames of the shop the game boots into and of the demo level, on the OpenGL
// device offscreen, loaded through the kit and seen from the game's own camera, read back
// from the scene target: the world is there, not an empty clear, a particle effect shows
// through a camera that does not see the world origin, and the shop stands where the 16:9
// picture puts it in windows of every shape (on the headless device too, through the
// camera's own projection). The OpenGL tests skip where no GL 4.5 context can be made.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <set>
#include <string>
#include <tuple>

#include "core/HeroInterface.h"
#include "kit/GameKit.h"
#include "kit/KitGlSupport.h"
#include "objects/CameraManager.h"
#include "objects/GameCam.h"
#include "particles/FireFlyNode.h"
#include "platform/FileTestFolder.h"
#include "render/RenderGlTestSupport.h"
#include "render/device/RenderTarget.h"
#include "render/device/TorvaRenderer.h"
#include "scene/SceneManager.h"
#include "scene/TorvaCamera.h"
#include "scene/TorvaEngine.h"

namespace {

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
  OffscreenGl gl;
  FileTestFolder folder;
  GameKit kit;
  bool started = false;
  TorvaRenderer* renderer = StartOnScreen(kit, InWindow(folder, 480, 270), started);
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
  OffscreenGl gl;
  FileTestFolder folder;
  GameKit kit;
  bool started = false;
  TorvaRenderer* renderer = StartOnScreen(kit, InWindow(folder, 640, 360), started);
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

  const auto project = [&](const Vector3& p, int& x, int& y) { return ProjectToScene(*camera, *renderer, p, x, y); };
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

// The shop counter's top front edge and a point halfway down its front, a metre in from
// its left end (data-src/levels/zumboshop/Area_zumboshop.world.tdf), clear of the hero and
// the candle in the middle.
constexpr Vector3 kCounterEdge{4.0f, 0.55f, 7.0f};
constexpr Vector3 kCounterFront{4.0f, 0.275f, 7.0f};

// A world point as a fraction of the picture's width and height, through the camera's view
// and the camera's field of view on a 16:9 picture.
struct PicturePoint {
  float x = 0.0f;
  float y = 0.0f;
};
PicturePoint InSixteenByNine(TorvaCamera& camera, const Vector3& world) {
  Matrix4 view;
  camera.GetViewMatrix(view);
  const Vector3 v = view.TransformPoint(world);
  const float cot = 1.0f / std::tan(camera.fieldOfView * 0.5f);
  return {0.5f + 0.5f * v.x * cot / v.z, 0.5f - 0.5f * v.y * cot * (16.0f / 9.0f) / v.z};
}

// 16:9, 16:10 and 4:3, small, as the software rasterizer draws every frame.
struct WindowSize {
  int width;
  int height;
};
constexpr WindowSize kWindows[] = {{960, 540}, {640, 400}, {512, 384}};

// The shop's first frame in a window of the given size, as the game's own camera sees it.
struct ShopFrame {
  int windowWidth = 0;
  int windowHeight = 0;
  int sceneWidth = 0;
  int sceneHeight = 0;
  float cameraAspect = 0.0f;
  // The counter's edge on the 16:9 picture, and where the camera itself puts it.
  PicturePoint expected;
  PicturePoint projected;
  // Read back from the scene target (OpenGL only): the row where the counter's front ends
  // going up the edge's column, as a fraction of the height; -1 when not found.
  float edgeRow = -1.0f;
};

// False (the test skips) where no OpenGL device can be made.
bool RunTheShop(int width, int height, bool onScreen, ShopFrame& frame) {
  FileTestFolder folder;
  WriteWindowOptions(folder.Path(), width, height);
  GameKit kit;
  KitOptions options;
  options.folder = folder.Path();
  bool started = false;
  TorvaRenderer* renderer = nullptr;
  if (onScreen) {
    renderer = StartOnScreen(kit, options, started);
    if (!started && renderer == nullptr) return false;
  } else {
    started = kit.Start(options);
    TorvaEngine* engine = TorvaEngine::Instance();
    renderer = engine != nullptr ? dynamic_cast<TorvaRenderer*>(engine->GetRenderer()) : nullptr;
  }
  EXPECT_TRUE(started) << kit.Error();
  if (!started || renderer == nullptr) return true;
  EXPECT_TRUE(kit.StepUntilLoaded());
  // A still view from six back and three up of where the hero stands, which keeps the
  // counter in the picture whatever the hero's camera does.
  if (TorvaSceneNode* hero = CoreServices::GetHero().GetHeroNode(); hero != nullptr && GetCameraManager() != nullptr) {
    const Vector3 at = hero->GetWorldPosition();
    const Vector3 forward = hero->GetWorldRotation().Rotate(Vector3(0.0f, 0.0f, 1.0f));
    const Vector3 eye(at.x - forward.x * 6.0f, at.y + 3.0f, at.z - forward.z * 6.0f);
    auto* view = new GameCam();
    view->SetPosition(eye);
    view->SetRotation(Quaternion::FromDirection(at - eye));
    TorvaEngine::Instance()->GetSceneManager()->AddNode(view, 0);
    EXPECT_TRUE(GetCameraManager()->AddCamera("shopview", view));
    GetCameraManager()->SetCurrentCamera("shopview", 0.0f);
  }
  EXPECT_TRUE(kit.Step(1));
  TorvaCamera* camera = kit.CurrentCamera();
  EXPECT_NE(camera, nullptr);
  if (camera == nullptr) return true;

  frame.windowWidth = renderer->GetWidth();
  frame.windowHeight = renderer->GetHeight();
  frame.sceneWidth = renderer->GetSceneWidth();
  frame.sceneHeight = renderer->GetSceneHeight();
  frame.cameraAspect = camera->aspectRatio;
  frame.expected = InSixteenByNine(*camera, kCounterEdge);
  Vector3 screen;
  Vector4 clip;
  camera->WorldToScreen(screen, clip, kCounterEdge);
  frame.projected = {screen.x / static_cast<float>(frame.sceneWidth), screen.y / static_cast<float>(frame.sceneHeight)};
  if (!onScreen) return true;

  const GlImage image = ReadSceneTarget(*renderer);
  if (image.width <= 0) return true;
  // Up the column from halfway down the counter's front, to the first row that is no longer
  // the front's colour.
  const PicturePoint front = InSixteenByNine(*camera, kCounterFront);
  const int x = static_cast<int>(frame.expected.x * static_cast<float>(image.width));
  const int start = static_cast<int>(front.y * static_cast<float>(image.height));
  if (x < 0 || x >= image.width || start <= 0 || start >= image.height) return true;
  const GlPixel face = image.At(x, start);
  for (int y = start; y >= 0; --y) {
    const GlPixel c = image.At(x, y);
    if (std::abs(c.r - face.r) + std::abs(c.g - face.g) + std::abs(c.b - face.b) > 24.0f) {
      // The edge is the boundary below this row.
      frame.edgeRow = static_cast<float>(y + 1) / static_cast<float>(image.height);
      break;
    }
  }
  return true;
}

// The scene is drawn into the 16:9 letterbox of any window, so the game's camera sees
// through a 16:9 lens there: the counter's edge lies at the same place in the picture
// whatever the window's shape.
TEST(KitGl, TheShopStandsWhereTheSixteenByNinePictureShowsItInWindowsOfEveryShape) {
  OffscreenGl gl;
  float firstEdge = -1.0f;
  for (const WindowSize& window : kWindows) {
    SCOPED_TRACE(std::to_string(window.width) + " x " + std::to_string(window.height));
    ShopFrame frame;
    if (!RunTheShop(window.width, window.height, true, frame)) GTEST_SKIP() << "no OpenGL 4.5 device";
    EXPECT_EQ(frame.windowWidth, window.width);
    EXPECT_EQ(frame.windowHeight, window.height);
    ASSERT_GT(frame.sceneHeight, 0);
    EXPECT_NEAR(static_cast<float>(frame.sceneWidth) / static_cast<float>(frame.sceneHeight), 16.0f / 9.0f, 0.005f);
    EXPECT_NEAR(frame.cameraAspect, 16.0f / 9.0f, 0.005f);
    EXPECT_NEAR(frame.projected.x, frame.expected.x, 0.002f);
    EXPECT_NEAR(frame.projected.y, frame.expected.y, 0.002f);
    EXPECT_NEAR(frame.edgeRow, frame.expected.y, 0.01f) << "expected at " << frame.expected.y;
    if (firstEdge < 0.0f) firstEdge = frame.edgeRow;
    EXPECT_NEAR(frame.edgeRow, firstEdge, 0.01f);
  }
}

// The headless device letterboxes the same windows: the game's camera takes the 16:9 shape
// there as well, and puts the counter where the OpenGL picture shows it.
TEST(KitFrameShape, OnTheHeadlessDeviceTheGameCameraTakesTheLetterboxShape) {
  for (const WindowSize& window : kWindows) {
    SCOPED_TRACE(std::to_string(window.width) + " x " + std::to_string(window.height));
    ShopFrame frame;
    ASSERT_TRUE(RunTheShop(window.width, window.height, false, frame));
    EXPECT_EQ(frame.windowWidth, window.width);
    EXPECT_EQ(frame.windowHeight, window.height);
    ASSERT_GT(frame.sceneHeight, 0);
    EXPECT_NEAR(frame.cameraAspect, static_cast<float>(frame.sceneWidth) / static_cast<float>(frame.sceneHeight),
                0.001f);
    EXPECT_NEAR(frame.cameraAspect, 16.0f / 9.0f, 0.005f);
    EXPECT_NEAR(frame.projected.x, frame.expected.x, 0.002f);
    EXPECT_NEAR(frame.projected.y, frame.expected.y, 0.002f);
  }
}

}  // namespace
