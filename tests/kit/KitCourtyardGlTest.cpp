// The French Quarter's courtyard and the shop as the game draws them on the OpenGL device
// offscreen, at 16:9 and 4:3, read back from the scene target: no washed-out white patch on
// the courtyard's floor by the lantern, the fountain and the use pads; the front end's
// new-game and saved-games spots looking at something more than one plain wall; and every
// shot of the opening cutscene, in the shop and on the street before it, with a floor under it.
// Skipped where no GL 4.5 context can be made.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>

#include "core/LevelManager.h"
#include "kit/GameKit.h"
#include "kit/KitGlSupport.h"
#include "objects/AnimCam.h"
#include "objects/CameraManager.h"
#include "objects/GameCam.h"
#include "ui/FrontEndMenu.h"
#include "ui/ZumboShopLevelMain.h"

namespace {

using Shop = ZumboShopLevelMain;

// Small windows of the two shapes: the software rasterizer draws every frame at this size.
constexpr KitWindow kWindows[] = {{"16:9", 320, 180}, {"4:3", 320, 240}};

// Share of the rows [top, bottom) of the frame (fractions of its height) that reads washed
// out: every channel 185 or more and nearly grey.
float WhiteShare(const GlImage& image, float top, float bottom) {
  int white = 0;
  int pixels = 0;
  for (int y = static_cast<int>(top * static_cast<float>(image.height));
       y < static_cast<int>(bottom * static_cast<float>(image.height)); ++y) {
    for (int x = 0; x < image.width; ++x) {
      const GlPixel& p = image.pixels[static_cast<size_t>(y * image.width + x)];
      const float low = std::min({p.r, p.g, p.b});
      const float high = std::max({p.r, p.g, p.b});
      ++pixels;
      if (low >= 185.0f && high - low <= 45.0f) ++white;
    }
  }
  return pixels > 0 ? static_cast<float>(white) / static_cast<float>(pixels) : 0.0f;
}

// Share of the frame that is (nearly) black: nothing drawn there.
float BlackShare(const GlImage& image) {
  int black = 0;
  for (const GlPixel& p : image.pixels) {
    if (p.r + p.g + p.b < 12.0f) ++black;
  }
  return image.pixels.empty() ? 0.0f : static_cast<float>(black) / static_cast<float>(image.pixels.size());
}

// Share of the frame where the colour steps sharply to the next pixel along or down: the
// outlines of things. A plain wall, lit smoothly, has next to none.
float EdgeShare(const GlImage& image) {
  int edges = 0;
  for (int y = 0; y + 1 < image.height; ++y) {
    for (int x = 0; x + 1 < image.width; ++x) {
      const GlPixel& p = image.At(x, y);
      for (const GlPixel& q : {image.At(x + 1, y), image.At(x, y + 1)}) {
        if (std::fabs(p.r - q.r) + std::fabs(p.g - q.g) + std::fabs(p.b - q.b) > 40.0f) {
          ++edges;
          break;
        }
      }
    }
  }
  return image.pixels.empty() ? 0.0f : static_cast<float>(edges) / static_cast<float>(image.pixels.size());
}

class KitCourtyardGl : public ::testing::Test {
 protected:
  void TearDown() override { kit_.Shutdown(); }

  // The game started afresh in a window of this shape, the shop loaded.
  bool Start(const KitWindow& window) {
    kit_.Shutdown();
    FirstTitle() = true;
    return StartShopOnScreen(kit_, renderer_, InWindow(folder_, window.width, window.height));
  }

  // A frame through a camera of the test at `eye` looking at `at`.
  GlImage Shot(const Vector3& eye, const Vector3& at) {
    auto camera = std::make_unique<GameCam>();
    camera->SetPosition(eye);
    camera->SetRotationFromDirection(at - eye);
    camera->SetAspectRatio(static_cast<float>(renderer_->GetSceneWidth()) /
                           static_cast<float>(renderer_->GetSceneHeight()));
    const std::string name = "courtyardglcam" + std::to_string(++shots_);
    EXPECT_TRUE(GetCameraManager()->AddCamera(name, camera.get()));
    camera.release();
    GetCameraManager()->SetCurrentCamera(name, 0.0f);
    EXPECT_TRUE(kit_.Step(2));
    return ReadSceneTarget(*renderer_);
  }

  Shop* ShopScript() const {
    return dynamic_cast<Shop*>(kit_.Levels() != nullptr ? kit_.Levels()->currentLevel->levelScript : nullptr);
  }

  OffscreenGl gl_;
  FileTestFolder folder_;
  GameKit kit_;
  TorvaRenderer* renderer_ = nullptr;
  int shots_ = 0;
};

TEST_F(KitCourtyardGl, TheCourtyardsFloorHasNoWashedOutPatch) {
  for (const KitWindow& window : kWindows) {
    SCOPED_TRACE(window.name);
    if (!Start(window)) GTEST_SKIP() << "no OpenGL 4.5 device: " << kit_.Error();
    // Loaded straight: this reads the courtyard's picture, not the way there.
    ASSERT_TRUE(kit_.LoadLevel("frenchQuarter", "courtyard"));
    ASSERT_TRUE(kit_.StepUntilLoaded());
    struct Look {
      const char* what;
      Vector3 eye;
      Vector3 at;
    };
    // Each looks down at the floor: the lower half of the frame is paving and what stands on it.
    const Look looks[] = {
        {"the floor under the west lantern", {8.0f, 3.0f, 10.0f}, {2.5f, 0.0f, 12.0f}},
        {"the fountain from the east", {18.0f, 1.6f, 12.0f}, {12.0f, 0.3f, 12.0f}},
        {"the fountain from the south", {12.0f, 2.5f, 5.0f}, {12.0f, 0.3f, 12.0f}},
        {"the paving before the north wall", {10.5f, 2.0f, 19.5f}, {10.5f, 0.0f, 22.5f}},
        {"the trolley stop's pad", {8.0f, 2.0f, 5.0f}, {8.0f, 0.0f, 1.9f}},
    };
    for (const Look& look : looks) {
      const GlImage image = Shot(look.eye, look.at);
      ASSERT_GT(image.width, 0);
      EXPECT_LT(WhiteShare(image, 0.5f, 1.0f), 0.003f) << look.what;
    }
  }
}

TEST_F(KitCourtyardGl, TheMenuRingsNewGameAndSavedGamesSpotsLookAtMoreThanAWall) {
  for (const KitWindow& window : kWindows) {
    SCOPED_TRACE(window.name);
    if (!Start(window)) GTEST_SKIP() << "no OpenGL 4.5 device: " << kit_.Error();
    auto* title = dynamic_cast<AnimCam*>(kit_.FindCamera("camera_continue"));
    ASSERT_NE(title, nullptr);
    title->animationSpeed = 1000.0f;
    ASSERT_TRUE(kit_.StepUntil([] { return CurrentMenuState() == Shop::kWaitForStart; }, 10));
    Shop* shop = ShopScript();
    ASSERT_NE(shop, nullptr);
    struct Spot {
      int32_t state;
      const char* camera;
    };
    // The ring's turns to the right, flown at once: on screen the kit's pad does not reach
    // the game, so this sets the state and flies the camera as a turn would.
    for (const Spot& spot : {Spot{Shop::kNewGame, "camera_newGame"}, Spot{Shop::kSavedGame, "camera_savedGame"}}) {
      shop->SetMenuState(spot.state, false);
      shop->MoveMenuCamera(spot.camera, false, true);
      ASSERT_TRUE(kit_.StepUntil([] { return !MenuCameraMoving(); }, 120)) << spot.camera;
      const GlImage image = StillFrame(kit_, *renderer_);
      ASSERT_GT(image.width, 0);
      EXPECT_GT(EdgeShare(image), 0.025f) << spot.camera;
    }
  }
}

TEST_F(KitCourtyardGl, EveryShotOfTheOpeningCutsceneHasAFloorUnderIt) {
  for (const KitWindow& window : kWindows) {
    SCOPED_TRACE(window.name);
    if (!Start(window)) GTEST_SKIP() << "no OpenGL 4.5 device: " << kit_.Error();
    Shop* shop = ShopScript();
    ASSERT_NE(shop, nullptr);
    // A new game, chosen on the menu ring (on screen the kit's pad does not reach the game).
    shop->SetMenuState(Shop::kLaunchNewGame, false);
    // Every second of its shots, until its end asks for the demo level.
    int frames = 0;
    ASSERT_TRUE(kit_.StepUntil(
        [&] {
          if (kit_.Levels()->changeRequested || kit_.CurrentZone() != "zumboshop") return true;
          if (++frames % 60 != 0) return false;
          const GlImage image = ReadSceneTarget(*renderer_);
          EXPECT_LT(BlackShare(image), 0.02f) << "at frame " << frames;
          return false;
        },
        3000));
    EXPECT_GT(frames, 600) << "the cutscene played";
  }
}

}  // namespace
