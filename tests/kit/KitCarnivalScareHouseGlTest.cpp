// The scare house's ride drawn on the OpenGL device offscreen at 16:9 and 4:3 and read back:
// the crosshair where the stick has moved it, the needle hat's heat meter cold, half hot,
// full and locked, the try-again question at the middle of the window, the pause page's bar
// behind the chosen row, and a ghost blended over the house at its 0.8 opacity. Skipped where
// no GL 4.5 context can be made.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <tuple>

#include "core/Globals.h"
#include "core/LevelManager.h"
#include "foundation/Strings.h"
#include "kit/KitGlSupport.h"
#include "levels/carnival/scarehouse/CarRideMain.h"
#include "levels/carnival/scarehouse/MonsterSpawnLocatorMain.h"
#include "levels/carnival/scarehouse/OverheatUI.h"
#include "levels/carnival/scarehouse/RideState.h"
#include "levels/carnival/scarehouse/ScareHouseMonsterMain.h"
#include "levels/carnival/scarehouse/ScareHouseTryAgainMenu.h"
#include "levels/carnival/scarehouse/ShootingCam.h"
#include "levels/carnival/scarehouse/ShootingUI.h"
#include "levels/carnival/scarehouse/TaddoCarRide.h"
#include "objects/CameraManager.h"
#include "objects/Critter.h"
#include "objects/Locator.h"
#include "player/Taddo.h"
#include "render/models/GatorModel.h"
#include "scene/RootNode.h"
#include "scene/SceneManager.h"
#include "ui/HUDUI.h"
#include "ui/UINode.h"

namespace {

bool ScareClose(const GlPixel& a, const GlPixel& b) {
  return std::fabs(a.r - b.r) <= 2.0f && std::fabs(a.g - b.g) <= 2.0f && std::fabs(a.b - b.b) <= 2.0f;
}

// The changed pixels between two frames, in the interface layout's units (1920 across).
struct ScareChange {
  int count = 0;
  float left = 1e9f, top = 1e9f, right = -1e9f, bottom = -1e9f;
  int passing = 0;
  GlPixel mean;
};

ScareChange Changed(const GlImage& with, const GlImage& without,
                    const std::function<bool(const GlPixel&)>& test = [](const GlPixel&) { return true; }) {
  const float scale = static_cast<float>(with.width) / 1920.0f;
  ScareChange change;
  for (int y = 0; y < with.height; ++y) {
    for (int x = 0; x < with.width; ++x) {
      if (ScareClose(with.At(x, y), without.At(x, y))) continue;
      const float u = (static_cast<float>(x) + 0.5f) / scale;
      const float v = (static_cast<float>(y) + 0.5f) / scale;
      ++change.count;
      change.left = std::min(change.left, u);
      change.right = std::max(change.right, u);
      change.top = std::min(change.top, v);
      change.bottom = std::max(change.bottom, v);
      if (test(with.At(x, y))) ++change.passing;
      change.mean.r += with.At(x, y).r;
      change.mean.g += with.At(x, y).g;
      change.mean.b += with.At(x, y).b;
    }
  }
  if (change.count > 0) {
    change.mean.r /= static_cast<float>(change.count);
    change.mean.g /= static_cast<float>(change.count);
    change.mean.b /= static_cast<float>(change.count);
  }
  return change;
}

class KitCarnivalScareHouseGl : public ::testing::Test {
 protected:
  void TearDown() override { kit_.Shutdown(); }

  // The scare house entered in a window of this size, the ride's own camera current. False
  // (the test skips) where no GL 4.5 device can be made.
  bool Start(const KitWindow& window) {
    kit_.Shutdown();
    bool started = false;
    renderer_ = StartOnScreen(kit_, InWindow(folder_, window.width, window.height), started);
    if (!started && renderer_ == nullptr) return false;
    EXPECT_TRUE(started) << kit_.Error();
    EXPECT_TRUE(kit_.StepUntilLoaded()) << kit_.Error();
    EXPECT_TRUE(kit_.NewGame()) << kit_.Error();
    // loaded by hand: this reads the ride's pictures alone
    EXPECT_TRUE(kit_.LoadLevel("carnival", "scarehouse")) << kit_.Error();
    EXPECT_TRUE(kit_.StepUntilLoaded()) << kit_.Error();
    EXPECT_TRUE(kit_.StepUntil([] { return CameraName() == "ridecarcamera"; }, 60 * 5)) << CameraName();
    hero_ = dynamic_cast<Taddo*>(kit_.FindCritter("taddo"));
    EXPECT_NE(hero_, nullptr);
    return started && renderer_ != nullptr && hero_ != nullptr;
  }

  static std::string CameraName() {
    const CameraManager* cameras = GetCameraManager();
    return cameras != nullptr ? ToLower(cameras->GetCurrentName()) : std::string();
  }

  static ShootingCam* RideCamera() {
    return dynamic_cast<ShootingCam*>(GetCameraManager()->FindCamera(ShootingCam::kName));
  }

  template <class Widget>
  static Widget* FindWidget() {
    for (TorvaSceneNode* node : TorvaEngine::Instance()->GetSceneManager()->GetRoot()->GetChildren()) {
      if (auto* widget = dynamic_cast<Widget*>(node); widget != nullptr && widget->IsAlive()) return widget;
    }
    return nullptr;
  }

  // Two still frames, the node hidden in the first: they differ by what it draws.
  void WithAndWithout(TorvaSceneNode& node, GlImage& with, GlImage& without) {
    node.SetFlags(TorvaSceneNode::kFlagHidden, true, false);  // hidden by hand for one frame
    without = StillFrame(kit_, *renderer_);
    node.SetFlags(TorvaSceneNode::kFlagHidden, false, false);  // shown by hand again
    with = StillFrame(kit_, *renderer_);
  }

  OffscreenGl gl_;
  FileTestFolder folder_;
  GameKit kit_;
  TorvaRenderer* renderer_ = nullptr;
  Taddo* hero_ = nullptr;
};

TEST_F(KitCarnivalScareHouseGl, TheCrosshairStandsWhereTheStickMovedIt) {
  for (const KitWindow& window : kKitWindows) {
    SCOPED_TRACE(window.name);
    if (!Start(window)) GTEST_SKIP() << "no OpenGL 4.5 device: " << kit_.Error();
    ShootingCam* camera = RideCamera();
    ASSERT_NE(camera, nullptr);
    const UiLayout layout = GetUiLayout();
    // moved by hand as the stick moves it, up and to the left: the on-screen window takes no
    // scripted pad
    camera->MoveCrosshair(-1.0f, 1.0f, 0.3f, false, layout);
    ASSERT_LT(camera->crosshairX, layout.width * 0.5f - 50.0f);
    ASSERT_LT(camera->crosshairY, layout.height * 0.5f - 50.0f);
    auto* crosshair = FindWidget<ShootingUI>();
    ASSERT_NE(crosshair, nullptr);
    GlImage with;
    GlImage without;
    WithAndWithout(*crosshair, with, without);
    // Its orange ring (thin at this window's size, so blended with the dark house behind it),
    // all within the 64 by 64 square round the crosshair.
    const auto orange = [](const GlPixel& p) { return p.r >= p.g && p.r > p.b + 15.0f; };
    const ScareChange change = Changed(with, without, orange);
    ASSERT_GT(change.count, 10);
    EXPECT_GT(change.passing, change.count / 2) << "mean " << change.mean;
    constexpr float kSlack = 6.0f;
    EXPECT_GE(change.left, camera->crosshairX - 32.0f - kSlack);
    EXPECT_LE(change.right, camera->crosshairX + 32.0f + kSlack);
    EXPECT_GE(change.top, camera->crosshairY - 32.0f - kSlack);
    EXPECT_LE(change.bottom, camera->crosshairY + 32.0f + kSlack);
    // Centred on it: the ring is round.
    EXPECT_NEAR((change.left + change.right) * 0.5f, camera->crosshairX, kSlack);
    EXPECT_NEAR((change.top + change.bottom) * 0.5f, camera->crosshairY, kSlack);
  }
}

TEST_F(KitCarnivalScareHouseGl, TheHeatMeterFillsFromBlueToRedAndFlashesWhenLocked) {
  for (const KitWindow& window : kKitWindows) {
    SCOPED_TRACE(window.name);
    if (!Start(window)) GTEST_SKIP() << "no OpenGL 4.5 device: " << kit_.Error();
    auto* meter = FindWidget<OverheatUI>();
    ASSERT_NE(meter, nullptr);
    // The gauge's column in the meter's picture (x 24..40, y 8..100 of 64 by 128), drawn at
    // (1700, 800) at 1.75 times its size; in window pixels, a little inside its edges.
    const float scale = static_cast<float>(window.width) / 1920.0f;
    const int left = static_cast<int>(std::ceil((1700.0f + 25.0f * 1.75f) * scale));
    const int right = static_cast<int>(std::floor((1700.0f + 39.0f * 1.75f) * scale));
    const int top = static_cast<int>(std::ceil((800.0f + 9.0f * 1.75f) * scale));
    const int bottom = static_cast<int>(std::floor((800.0f + 99.0f * 1.75f) * scale));
    ASSERT_LT(left, right);
    ASSERT_LT(top, bottom);
    struct Reading {
      int lit = 0;
      int rows = 0;
      GlPixel mean;
      ScareChange box;
    };
    // Set by hand: the heat the gun would report, each frame against the meter hidden.
    const auto read = [&](float heat, bool locked) {
      meter->heat = heat;
      meter->overheated = locked;
      GlImage with;
      GlImage without;
      WithAndWithout(*meter, with, without);
      Reading r;
      r.box = Changed(with, without);
      for (int y = top; y <= bottom; ++y) {
        ++r.rows;
        for (int x = left; x <= right; ++x) {
          const GlPixel& p = with.At(x, y);
          if (std::max({p.r, p.g, p.b}) < 30.0f) continue;
          ++r.lit;
          r.mean.r += p.r;
          r.mean.g += p.g;
          r.mean.b += p.b;
        }
      }
      if (r.lit > 0) {
        r.mean.r /= static_cast<float>(r.lit);
        r.mean.g /= static_cast<float>(r.lit);
        r.mean.b /= static_cast<float>(r.lit);
      }
      return r;
    };
    const Reading cold = read(0.0f, false);
    const Reading half = read(0.5f, false);
    const Reading full = read(1.0f, false);
    const Reading locked = read(1.0f, true);
    SCOPED_TRACE(::testing::Message() << "lit cold " << cold.lit << " " << cold.mean << ", half " << half.lit << " "
                                      << half.mean << ", full " << full.lit << " " << full.mean << ", locked "
                                      << locked.lit << " " << locked.mean);
    // All of it at (1700, 800) and no further than its picture at 1.75.
    for (const Reading* r : {&cold, &half, &full, &locked}) {
      ASSERT_GT(r->box.count, 0);
      EXPECT_GE(r->box.left, 1700.0f - 6.0f);
      EXPECT_LE(r->box.right, 1700.0f + 64.0f * 1.75f + 6.0f);
      EXPECT_GE(r->box.top, 800.0f - 6.0f);
      EXPECT_LE(r->box.bottom, 800.0f + 128.0f * 1.75f + 6.0f);
    }
    // The fill starts at 0.71 of the picture's height when cold and rises to its top: about a
    // tenth of the column cold, three fifths at half heat, all of it full.
    ASSERT_GT(full.lit, 0);
    const float coldShare = static_cast<float>(cold.lit) / static_cast<float>(full.lit);
    const float halfShare = static_cast<float>(half.lit) / static_cast<float>(full.lit);
    EXPECT_GT(coldShare, 0.03f);
    EXPECT_LT(coldShare, 0.2f);
    EXPECT_GT(halfShare, 0.45f);
    EXPECT_LT(halfShare, 0.75f);
    EXPECT_GT(full.lit, (right - left) * full.rows * 8 / 10);
    // Blue when cold, red when full.
    EXPECT_GT(cold.mean.b, cold.mean.r + 40.0f);
    EXPECT_GT(full.mean.r, full.mean.b + 40.0f);
    // Locked: the whole gauge lit, white under a red that comes and goes with the clock.
    EXPECT_GT(locked.lit, full.lit * 9 / 10);
    EXPECT_GT(locked.mean.g, 100.0f);
    EXPECT_GT(locked.mean.r + 3.0f, locked.mean.b);
  }
}

TEST_F(KitCarnivalScareHouseGl, TheTryAgainQuestionStandsAtTheMiddleOfTheWindow) {
  for (const KitWindow& window : kKitWindows) {
    SCOPED_TRACE(window.name);
    if (!Start(window)) GTEST_SKIP() << "no OpenGL 4.5 device: " << kit_.Error();
    // Played to the menu: no fire, so target A stands and the short way fails.
    ASSERT_TRUE(kit_.StepUntil([] { return FindWidget<ScareHouseTryAgainMenu>() != nullptr; }, 60 * 30))
        << CameraName();
    ASSERT_TRUE(kit_.Step(30));
    auto* menu = FindWidget<ScareHouseTryAgainMenu>();
    ASSERT_NE(menu, nullptr);
    GlImage with;
    GlImage without;
    WithAndWithout(*menu, with, without);
    const ScareChange text = Changed(with, without);
    ASSERT_GT(text.count, 20);
    const UiLayout layout = GetUiLayout();
    // Its middle at the layout's middle, whatever the window's shape; nothing else changed.
    EXPECT_NEAR((text.left + text.right) * 0.5f, layout.width * 0.5f, 12.0f);
    EXPECT_GT(text.top, layout.height * 0.5f - 80.0f);
    EXPECT_LT(text.bottom, layout.height * 0.5f + 80.0f);
    EXPECT_GT(text.right - text.left, 300.0f);
  }
}

TEST_F(KitCarnivalScareHouseGl, ThePausePagesBarMovesFromRestartToQuit) {
  for (const KitWindow& window : kKitWindows) {
    SCOPED_TRACE(window.name);
    if (!Start(window)) GTEST_SKIP() << "no OpenGL 4.5 device: " << kit_.Error();
    HUDUI* hud = HUDUI::Get();
    ASSERT_NE(hud, nullptr);
    // opened by hand as Start opens it: the on-screen window takes no scripted pad
    hud->OpenPause();
    ASSERT_TRUE(kit_.Step(30));
    // Set by hand as the d-pad sets it: the bar behind "restart ride", then "quit ride".
    scarehouse::GetRideShared().pauseSelection = 0;
    const GlImage restart = StillFrame(kit_, *renderer_);
    scarehouse::GetRideShared().pauseSelection = 1;
    const GlImage quit = StillFrame(kit_, *renderer_);
    scarehouse::GetRideShared().pauseSelection = 0;
    // The 512 by 48 bar, centred on x 750, leaves the row at y 520 and comes to the row at y 588.
    const PauseBarMove move = ComparePauseBar(restart, quit, 750.0f - 256.0f, 520.0f, 588.0f);
    SCOPED_TRACE(::testing::Message() << "upper " << move.upper << " lower " << move.lower << " outside "
                                      << move.outside);
    EXPECT_GT(move.upper, 20);
    EXPECT_GT(move.lower, 20);
    EXPECT_EQ(move.outside, 0);
    hud->ClosePause();  // closed by hand as it was opened
  }
}

TEST_F(KitCarnivalScareHouseGl, AGhostIsBlendedOverTheHouseAtItsOpacity) {
  for (const KitWindow& window : kKitWindows) {
    SCOPED_TRACE(window.name);
    if (!Start(window)) GTEST_SKIP() << "no OpenGL 4.5 device: " << kit_.Error();
    // Ridden without fire until the first path's locator lets its first ghost out; read 20
    // frames on, once it has risen before the car and before the second comes (0.5 s on).
    Critter* ghost = nullptr;
    ASSERT_TRUE(kit_.StepUntil(
        [&] {
          ghost = kit_.FindCritter("ghost");
          return ghost != nullptr;
        },
        60 * 20));
    auto* monster = dynamic_cast<ScareHouseMonsterMain*>(ghost->GetScript());
    ASSERT_NE(monster, nullptr);
    ASSERT_NE(monster->GetSpawner(), nullptr);
    EXPECT_EQ(monster->GetSpawner()->locator, kit_.FindLocator("locator_monsterSpawn01"));
    ASSERT_TRUE(kit_.Step(20));
    ASSERT_EQ(kit_.FindCritter("ghost"), ghost) << "one ghost out";
    ASSERT_EQ(ghost->GetParamInt(0), 204) << "drawn at 0.8";

    // The middle of the sheet, below the eyes (data-src/levels/carnival/models/
    // monsterghost_base.model.tdf), through its root bone's skinning and its node.
    const GatorModel* model = ghost->GetModel().Get();
    ASSERT_NE(model, nullptr);
    const int32_t root = model->FindBone("root");
    ASSERT_GE(root, 0);
    ASSERT_LT(static_cast<size_t>(root), ghost->GetPose().size());
    Matrix4 world;
    ghost->GetWorldMatrix(world);
    const Vector3 sheet = world.TransformPoint(ghost->GetPose()[static_cast<size_t>(root)].TransformPoint(
        Vector3(0.0f, 0.13f, 0.0f)));
    int x = 0;
    int y = 0;
    TorvaCamera* camera = kit_.CurrentCamera();
    ASSERT_NE(camera, nullptr);
    ASSERT_TRUE(ProjectToScene(*camera, *renderer_, sheet, x, y));
    ASSERT_GE(x, 1);
    ASSERT_LT(x, renderer_->GetSceneWidth() - 1);
    ASSERT_GE(y, 1);
    ASSERT_LT(y, renderer_->GetSceneHeight() - 1);

    // The house behind it, the ghost drawn whole, and as the ride draws it.
    GlImage drawn;
    GlImage behind;
    WithAndWithout(*ghost, drawn, behind);
    ghost->SetParam(0, 255.0f, false);  // set by hand: the ghost at full opacity for one frame
    const GlImage whole = StillFrame(kit_, *renderer_);
    ghost->SetParam(0, 204.0f, false);  // its own opacity again
    const GlPixel under = MeanAround(behind, x, y, 1);
    const GlPixel over = MeanAround(whole, x, y, 1);
    const GlPixel seen = MeanAround(drawn, x, y, 1);
    SCOPED_TRACE(::testing::Message() << "at (" << x << ", " << y << "): behind " << under << ", whole " << over
                                      << ", drawn " << seen);
    // The pale sheet covers the point: far lighter than the dark house.
    EXPECT_GT(over.g, under.g + 80.0f);
    // Blended once at 0.8: a second blend (0.96 of the sheet) reads some 20 levels too light.
    for (const auto& [s, o, u] :
         {std::tuple{seen.r, over.r, under.r}, std::tuple{seen.g, over.g, under.g}, std::tuple{seen.b, over.b, under.b}}) {
      EXPECT_NEAR(s, u + 0.8f * (o - u), 4.0f);
    }
  }
}

}  // namespace
